#include "platform/lasting_path.h"

#include <optional>

#include "platform/dos.h"
#include "platform/letter_case.h"

namespace bl {

namespace {

// A host name that a reader of the path takes back as it is: no control byte in it, and
// no blank at its end (trailing blanks of a value are cut).
bool reads_back(std::string_view host) {
  for (char c : host)
    if (static_cast<uint8_t>(c) < 0x20) return false;
  return !host.empty() && host.back() != ' ';
}

}  // namespace

std::string lasting_dos_name(Dos& dos, const std::string& dos_path, std::string_view dos_name) {
  const std::optional<std::string> host = dos.host_name(dos_path);
  if (!host || upper_ascii(*host) == upper_ascii(dos_name) || !reads_back(*host)) return std::string(dos_name);
  return *host;
}

std::string lasting_dos_path(Dos& dos, std::string_view path) {
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return std::string(path);
  std::string dos_prefix(path.substr(0, 3)), lasting = dos_prefix;
  size_t i = 3;
  while (i < path.size()) {
    const size_t end = std::min(path.find('\\', i), path.size());
    const std::string_view part = path.substr(i, end - i);
    dos_prefix += part;
    lasting += lasting_dos_name(dos, dos_prefix, part);
    if (end < path.size()) {
      dos_prefix += '\\';
      lasting += '\\';
    }
    i = end + 1;
  }
  return lasting;
}

}  // namespace bl
