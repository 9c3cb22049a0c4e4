#pragma once
#include <sys/stat.h>
#include <time.h>

#include <cstdint>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bl {

// One entry of a host directory with the name DOS sees for it.
struct DosDirEntry {
  std::string host;  // the host name in that directory
  std::string dos;   // its 8.3 name (upper case, or a BASE~N.EXT alias)
  bool program = false;  // the running program, seen as BYTELORE.EXE
};

// The name table of one host directory, in byte order of the host names.
struct DosDirTable {
  std::vector<DosDirEntry> entries;
  std::unordered_map<std::string, size_t> by_host;
  std::unordered_map<std::string, size_t> by_dos;
  std::unordered_map<std::string, size_t> by_host_upper;  // the first of any twins

  // The exact host name first, then the DOS name, then the host name in any case.
  const DosDirEntry* lookup(std::string_view name) const;
};

// Reads each host directory once and keeps its name table until the directory
// changes, so that resolving names in a large directory stays cheap.
class DosDirCache {
 public:
  // The running program is seen as BYTELORE.EXE in its directory (both canonical host
  // paths); it is listed there even when no such host file exists.
  void set_program(std::string host_dir, std::string host_name);
  // The table of a host directory, or null when it cannot be read.
  std::shared_ptr<const DosDirTable> table(const std::string& host_dir);
  // Marks a directory's table as out of date (after the program itself changed the
  // directory); it is read afresh, its aliases kept, on the next look.
  void invalidate(const std::string& host_dir);

 private:
  struct Cached {
    std::shared_ptr<const DosDirTable> table;
    timespec mtime{}, ctime{};
    unsigned long dev = 0, ino = 0;
    bool trusted = false;  // false while a change could still hide behind a coarse mtime
  };
  std::shared_ptr<const DosDirTable> read_table(const std::string& host_dir,
                                                const DosDirTable* previous) const;

  std::unordered_map<std::string, Cached> cache_;
  std::string program_dir_, program_name_;
};

std::string join_host_path(const std::string& dir, std::string_view name);

// Whether the user may write a file, decided by its mode bits for the user's class
// (owner, group, others; the super-user counts as the owner), so that a file without
// write permission is read-only for everyone, as on DOS.
bool user_may_write(const struct stat& st);
// The DOS attribute byte of a host entry: a directory 10h; a regular file archive 20h,
// read-only 01h when the user may not write it; anything else system 04h; a name that
// begins with "." also hidden 02h.
uint8_t dos_attributes(const struct stat& st, std::string_view host_name);

}  // namespace bl
