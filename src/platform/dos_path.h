#pragma once
#include <string>
#include <string_view>

namespace bl {

// A DOS folder and a name in it: "C:\" + "A.TXT" is "C:\A.TXT", "C:\WORK" + "A.TXT" is
// "C:\WORK\A.TXT". A folder that already ends in a separator ("C:\", "C:\BIN\", the
// drive-relative "C:") takes none, and an empty folder leaves the name as it is.
inline std::string join_dos_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!folder.empty() && folder.back() != '\\' && folder.back() != ':') path += '\\';
  path += name;
  return path;
}

// The folder a DOS path lies in: the path cut before its last backslash. A root keeps
// its backslash ("C:\A.TXT" lies in "C:\"), since "C:" alone would name the drive's
// current directory instead; a bare name lies in "".
inline std::string dos_folder_of(std::string_view path) {
  const size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return {};
  const bool root = slash == 2 && path[1] == ':';
  return std::string(path.substr(0, root ? 3 : slash));
}

}  // namespace bl
