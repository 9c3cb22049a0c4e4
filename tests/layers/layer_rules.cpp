/*
 * Checks the #include lines of a source tree against a table of targets, each with a file pattern
 * and the targets it may use. LayerTable::parse reads the table and collects its faults in errors
 * instead of stopping. check_includes then maps each file and each included header to a target
 * through owner, and accepts the pair if reachable leads from one to the other and the folder
 * order allows it. It does not look at errors itself.
 */
#include "layers/layer_rules.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

namespace bl::test {

namespace {

// '*' matches any run of characters except '/'.
bool glob_match(const std::string& pattern, const std::string& path) {
  // p and s are positions in the pattern and the path; the pattern must use up the whole path to
  // match.
  std::function<bool(size_t, size_t)> match = [&](size_t p, size_t s) -> bool {
    if (p == pattern.size()) return s == path.size();
    if (pattern[p] == '*') {
      for (size_t k = s;; ++k) {
        if (match(p + 1, k)) return true;
        if (k == path.size() || path[k] == '/') return false;
      }
    }
    return s < path.size() && pattern[p] == path[s] && match(p + 1, s + 1);
  };
  return match(0, 0);
}

// The top-level folder of a path under src/ ("viewer" of "viewer/edit_mode.h").
std::string top_folder(const std::string& path) { return path.substr(0, path.find('/')); }

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace

LayerTable LayerTable::parse(const std::string& text) {
  LayerTable table;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t") == std::string::npos)
      continue;
    std::istringstream fields(line);
    Layer layer;
    fields >> layer.name >> layer.pattern;
    if (layer.pattern.empty()) {
      table.errors.push_back("line without files: " + line);
      continue;
    }
    // A lone "-" stands for "uses nothing" and is dropped.
    for (std::string use; fields >> use;)
      if (use != "-") layer.uses.push_back(use);
    table.layers.push_back(layer);
  }
  // Names are gathered only after all rows are read, so a use of a later row is reported as out of
  // order, not as unknown.
  std::set<std::string> names;
  for (const Layer& l : table.layers) names.insert(l.name);
  for (const Layer& l : table.layers)
    for (const std::string& use : l.uses)
      if (!names.count(use)) table.errors.push_back(l.name + " uses unknown target " + use);
  // Lowest first: a target uses only targets listed before it, which is what gives each
  // folder its place.
  for (size_t i = 0; i < table.layers.size(); ++i)
    for (const std::string& use : table.layers[i].uses)
      for (size_t j = i; j < table.layers.size(); ++j)
        if (table.layers[j].name == use)
          table.errors.push_back(table.layers[i].name + " uses " + use + ", which is listed after it");
  for (const Layer& l : table.layers)
    for (const std::string& use : l.uses) {
      // The result starts with use itself, so a target that uses itself counts as a cycle. When a
      // uses b and b uses a, both edges are reported.
      const auto above = table.reachable(use);
      if (std::find(above.begin(), above.end(), l.name) != above.end())
        table.errors.push_back("cycle: " + l.name + " -> " + use + " -> ... -> " + l.name);
    }
  return table;
}

std::string LayerTable::owner(const std::string& path) const {
  const Layer* best = nullptr;
  for (const Layer& l : layers)
    if (glob_match(l.pattern, path) && (!best || l.pattern.size() > best->pattern.size())) best = &l;
  return best ? best->name : std::string();
}

std::vector<std::string> LayerTable::reachable(const std::string& name) const {
  // The list doubles as the work queue: names are appended while the loop walks it, by index
  // because push_back may move the elements. Skipping names already present ends the loop even on
  // a cyclic table. If a uses b and b uses c, a gives {a, b, c}.
  std::vector<std::string> found{name};
  for (size_t i = 0; i < found.size(); ++i)
    for (const Layer& l : layers)
      if (l.name == found[i])
        for (const std::string& use : l.uses)
          if (std::find(found.begin(), found.end(), use) == found.end()) found.push_back(use);
  return found;
}

int LayerTable::folder_rank(const std::string& folder) const {
  // A folder ranks by the first row whose pattern lies in it; one without a row gets -1, below all
  // others.
  for (size_t i = 0; i < layers.size(); ++i)
    if (top_folder(layers[i].pattern) == folder) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> check_includes(const LayerTable& table,
                                        const std::filesystem::path& src_root) {
  // Only quoted includes match; those in angle brackets are not checked.
  static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> violations;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src_root)) {
    if (!entry.is_regular_file()) continue;
    const auto ext = entry.path().extension();
    if (ext == ".h" || ext == ".cpp")
      files.push_back(entry.path());
    else if (ext != ".md")
      violations.push_back(std::filesystem::relative(entry.path(), src_root).generic_string() +
                           ": neither .h nor .cpp, so the build leaves it out");
  }
  // Sorted before the include checks add theirs, so stray files come first and the rest follow in
  // path order.
  std::sort(violations.begin(), violations.end());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const std::string path = std::filesystem::relative(file, src_root).generic_string();
    const std::string from = table.owner(path);
    if (from.empty()) {
      violations.push_back(path + ": belongs to no target");
      continue;
    }
    // Includes the file's own target, so headers within one target are always allowed.
    const auto allowed = table.reachable(from);
    // Needed for a second test after the target one: even a permitted target is reported if its
    // header's folder ranks higher, such as a folder of rank 2 including from one of rank 5.
    const std::string from_folder = top_folder(path);
    std::istringstream lines(read_text(file));
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
      if (!std::regex_search(line, m, include_line)) continue;
      const std::string header = m[1];
      // The header text is looked up as written, so it must be a path from src_root to find its
      // owner.
      const std::string to = table.owner(header);
      if (to.empty())
        violations.push_back(path + ": includes \"" + header + "\" (no target owns it)");
      else if (std::find(allowed.begin(), allowed.end(), to) == allowed.end())
        violations.push_back(path + ": includes \"" + header + "\" (" + from + " may not use " + to + ")");
      else if (const std::string to_folder = top_folder(header);
               to_folder != from_folder && table.folder_rank(to_folder) > table.folder_rank(from_folder))
        violations.push_back(path + ": includes \"" + header + "\" (folder " + from_folder +
                             "/ stands below " + to_folder + "/)");
    }
  }
  return violations;
}

}  // namespace bl::test
