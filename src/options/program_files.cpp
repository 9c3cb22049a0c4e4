#include "options/program_files.h"

#include <algorithm>

#include "platform/dos_path.h"

namespace bl {

namespace {

// Read-only, hidden and archive files match; directories and system files do not.
constexpr uint8_t kCompanionMask = attr::read_only | attr::hidden | attr::archive;
constexpr size_t kCurrentDirMax = 99;
constexpr size_t kSearchListMax = 244;

}  // namespace

// At most 244 characters: PATH entries that would not fit are left out, so that the
// start directory and the program's own directory are always searched.
void ProgramFiles::build_search_list() {
  std::string current = dos_.current_directory();
  if (current.size() > kCurrentDirMax) current.resize(kCurrentDirMax);
  const std::string directory = dos_folder_of(dos_.program_path()) + ';';

  search_list = current + ";";
  if (const auto path = dos_.getenv("PATH")) {
    const std::string_view entries = *path;
    size_t start = 0;
    while (start < entries.size()) {
      const size_t end = std::min(entries.find(';', start), entries.size());
      const std::string_view entry = entries.substr(start, end - start);
      start = end + 1;
      if (search_list.size() + entry.size() + 1 + directory.size() > kSearchListMax) break;
      search_list += entry;
      search_list += ';';
    }
  }
  if (search_list.size() + directory.size() <= kSearchListMax) search_list += directory;
  search_list_built = true;
}

int16_t ProgramFiles::find_program_file(std::string_view name) {
  if (!search_list_built) build_search_list();
  std::string pattern(name);
  const bool any_extension = pattern.find('.') == std::string::npos;
  if (any_extension) pattern += ".*";

  int16_t count = 0;
  size_t start = 0;
  while (start < search_list.size()) {
    size_t end = search_list.find(';', start);
    if (end == std::string::npos) end = search_list.size();
    const std::string_view entry = std::string_view(search_list).substr(start, end - start);
    start = end + 1;
    ++count;
    if (entry.empty()) continue;
    FindState state;
    const std::string candidate = join_dos_path(entry, pattern);
    const auto found = dos_.find_first(candidate, kCompanionMask, state);
    if (!found.ok()) continue;
    // With a wildcard the candidate cannot be opened: name the file that matched.
    found_path = any_extension ? join_dos_path(entry, found.value.name) : candidate;
    return count;
  }
  found_path = std::string(name);
  return 0;
}

}  // namespace bl
