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
    for (std::string use; fields >> use;)
      if (use != "-") layer.uses.push_back(use);
    table.layers.push_back(layer);
  }
  std::set<std::string> names;
  for (const Layer& l : table.layers) names.insert(l.name);
  for (const Layer& l : table.layers)
    for (const std::string& use : l.uses)
      if (!names.count(use)) table.errors.push_back(l.name + " uses unknown target " + use);
  for (const Layer& l : table.layers)
    for (const std::string& use : l.uses) {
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
  std::vector<std::string> found{name};
  for (size_t i = 0; i < found.size(); ++i)
    for (const Layer& l : layers)
      if (l.name == found[i])
        for (const std::string& use : l.uses)
          if (std::find(found.begin(), found.end(), use) == found.end()) found.push_back(use);
  return found;
}

std::vector<std::string> check_includes(const LayerTable& table,
                                        const std::filesystem::path& src_root) {
  static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> violations;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src_root)) {
    const auto ext = entry.path().extension();
    if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const std::string path = std::filesystem::relative(file, src_root).generic_string();
    const std::string from = table.owner(path);
    if (from.empty()) {
      violations.push_back(path + ": belongs to no target");
      continue;
    }
    const auto allowed = table.reachable(from);
    std::istringstream lines(read_text(file));
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
      if (!std::regex_search(line, m, include_line)) continue;
      const std::string header = m[1];
      const std::string to = table.owner(header);
      if (to.empty())
        violations.push_back(path + ": includes \"" + header + "\" (no target owns it)");
      else if (std::find(allowed.begin(), allowed.end(), to) == allowed.end())
        violations.push_back(path + ": includes \"" + header + "\" (" + from + " may not use " + to + ")");
    }
  }
  return violations;
}

}  // namespace bl::test
