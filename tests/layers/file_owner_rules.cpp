/*
 * Finds code outside the owner folder that handles the open file directly, by matching regular
 * expressions against source text. check_file_owner walks the tree, passes over the owner's files
 * and tries each rule on each remaining line, so one line can give several reports. Matching is
 * per line and purely textual: a comment counts like code.
 */
#include "layers/file_owner_rules.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace bl::test {

namespace {

// The names the current file goes by in the program's code.
const std::string kFile = R"((?:\bfile_?|\bcurrent_file\(\)|\bcurrent)\s*(?:\.|->)\s*)";

struct Rule {
  std::regex pattern;
  const char* why;
};

const std::vector<Rule>& rules() {
  // Compiled once and kept, since the rules are tried on every line scanned.
  static const std::vector<Rule> r = {
      {std::regex(kFile + R"(handle_?\b)"), "uses the open file's handle"},
      {std::regex(R"(\.\s*(?:read|write|seek|set_size|get_stamp|set_stamp|close|is_device)\s*\(\s*)" + kFile),
       "calls a platform file function on the open file"},
      {std::regex(R"(\bloaded_offset_?\s*=[^=])"), "writes the page validity"},
  };
  return r;
}

bool is_source(const std::filesystem::path& p) { return p.extension() == ".h" || p.extension() == ".cpp"; }

}  // namespace

std::vector<std::string> check_file_owner(const std::filesystem::path& src_root, const std::string& owner_folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src_root)) {
    if (!entry.is_regular_file() || !is_source(entry.path())) continue;
    const std::string rel = entry.path().lexically_relative(src_root).generic_string();
    // The slash keeps the match to whole folder names: owner "document" skips document/a.cpp but
    // not documents/a.cpp.
    if (rel.rfind(owner_folder + "/", 0) == 0) continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
      for (const Rule& rule : rules())
        if (std::regex_search(line, rule.pattern)) found.push_back(rel + ":" + std::to_string(n) + ": " + rule.why);
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace bl::test
