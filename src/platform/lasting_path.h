#pragma once
#include <string>
#include <string_view>

namespace bl {

class Dos;

// A DOS path that names the same file or folder later: an alias ("C:\LONGFO~1") names
// whichever entry holds it when the folder is read again, so each alias is replaced by
// the host's own name ("C:\Long Folder Name"), which the DOS layer takes as well. Parts
// whose host name would not read back (control bytes, a trailing blank) stay as they are.
std::string lasting_dos_path(Dos& dos, std::string_view path);
// The same for one entry: dos_path names it, dos_name is its last part.
std::string lasting_dos_name(Dos& dos, const std::string& dos_path, std::string_view dos_name);

}  // namespace bl
