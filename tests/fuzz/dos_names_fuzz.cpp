// Arbitrary host names through the DOS alias table: every name must come out as a
// valid 8.3 name that is no device, all of one directory distinct, and the table the
// same whatever the order the directory lists its names in.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/host/posix_dos_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is a directory: names separated by "/" (which no host name holds).
  std::set<std::string> unique;
  std::string cur;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '/' || data[i] == 0) {
      if (!cur.empty() && cur != "." && cur != "..") unique.insert(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(data[i]);
    }
  }
  std::vector<std::string> names(unique.begin(), unique.end());
  std::reverse(names.begin(), names.end());
  const std::vector<std::string> dos = bl::assign_dos_names(names);
  if (dos.size() != names.size()) std::abort();
  std::set<std::string> seen;
  for (size_t i = 0; i < dos.size(); ++i) {
    if (!bl::is_valid_83(dos[i]) || bl::is_device_name(dos[i])) std::abort();
    if (dos[i] != bl::upper_ascii(dos[i])) std::abort();
    if (!seen.insert(dos[i]).second) std::abort();
    if (bl::is_valid_83(names[i]) && !bl::is_device_name(names[i]) && names[i] == bl::upper_ascii(names[i]) &&
        dos[i] != names[i])
      std::abort();  // an upper-case 8.3 name always keeps its own name
    if (!bl::dos_mask_match("*.*", dos[i])) std::abort();
  }
  std::vector<std::string> sorted(unique.begin(), unique.end());
  const std::vector<std::string> again = bl::assign_dos_names(sorted);
  for (size_t i = 0; i < sorted.size(); ++i)
    if (again[i] != dos[sorted.size() - 1 - i]) std::abort();
  return 0;
}
