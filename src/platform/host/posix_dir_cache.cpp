/*
 * Builds the table that pairs each name in a host directory with the DOS name it is seen under,
 * and keeps it until the directory looks changed. A request for a table stats the directory first;
 * matching times, device and inode give back the remembered table, otherwise the directory is read
 * again, with the old table handing on its aliases. Tables are shared and constant, so one a
 * caller still holds outlives its removal from the cache. The free functions derive write
 * permission and DOS attributes from a stat result alone.
 */
#include "platform/host/posix_dir_cache.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos.h"
#include "platform/host/posix_dos_names.h"

namespace bl {

namespace {

constexpr const char* kProgramDosName = "BYTELORE.EXE";
// A directory changed less than this long before it was read may change again within
// the same coarse timestamp tick, so its table is read afresh until it is older.
constexpr time_t kTimestampMarginSeconds = 2;
// Directories remembered at most; beyond, the cache starts over.
constexpr size_t kMaxCachedDirs = 512;

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

std::string join_host_path(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// Only one class of bits is consulted, even when another would allow more: an owner of a file with
// mode 0464 gets false although the group may write.
bool user_may_write(const struct stat& st) {
  const uid_t uid = geteuid();
  if (uid == 0 || uid == st.st_uid) return (st.st_mode & S_IWUSR) != 0;
  if (getegid() == st.st_gid) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

uint8_t dos_attributes(const struct stat& st, std::string_view host_name) {
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a = attr::directory;
  } else if (S_ISREG(st.st_mode)) {
    a = attr::archive;
    if (!user_may_write(st)) a |= attr::read_only;
  } else {
    a = attr::system;
  }
  // The bit is added to whatever the type gave, so a directory named ".git" becomes 10h + 02h =
  // 12h.
  if (!host_name.empty() && host_name[0] == '.' && host_name != "." && host_name != "..") a |= attr::hidden;
  return a;
}

// The result points into entries, so it is valid only while the table lives.
const DosDirEntry* DosDirTable::lookup(std::string_view name) const {
  const std::string key(name);
  if (auto it = by_host.find(key); it != by_host.end()) return &entries[it->second];
  const std::string upper = upper_ascii(key);
  if (auto it = by_dos.find(upper); it != by_dos.end()) return &entries[it->second];
  if (auto it = by_host_upper.find(upper); it != by_host_upper.end()) return &entries[it->second];
  return nullptr;
}

void DosDirCache::set_program(std::string host_dir, std::string host_name) {
  program_dir_ = std::move(host_dir);
  program_name_ = std::move(host_name);
  // Tables read earlier were built around the former program entry.
  cache_.clear();
}

void DosDirCache::invalidate(const std::string& host_dir) {
  // The entry stays in the map because the next read takes its aliases from it.
  if (auto it = cache_.find(host_dir); it != cache_.end()) it->second.trusted = false;
}

std::shared_ptr<const DosDirTable> DosDirCache::table(const std::string& host_dir) {
  struct stat st {};
  if (stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    cache_.erase(host_dir);
    return nullptr;
  }
  auto it = cache_.find(host_dir);
  if (it != cache_.end() && it->second.trusted && same_time(it->second.mtime, st.st_mtim) &&
      same_time(it->second.ctime, st.st_ctim) && it->second.dev == st.st_dev &&
      it->second.ino == st.st_ino)
    return it->second.table;

  // Taken before the read, so a slow read cannot make the timestamps seem older than they were
  // when it began.
  const time_t read_at = time(nullptr);
  // The same directory (not one made anew under its name) keeps the aliases it gave.
  const bool same_dir = it != cache_.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino;
  auto table = read_table(host_dir, same_dir ? it->second.table.get() : nullptr);
  if (!table) return nullptr;
  // Clearing waits until the old table has served read_table, and a directory already present
  // never triggers it.
  if (cache_.size() >= kMaxCachedDirs && it == cache_.end()) cache_.clear();
  Cached& c = cache_[host_dir];
  c.table = table;
  c.mtime = st.st_mtim;
  c.ctime = st.st_ctim;
  c.dev = st.st_dev;
  c.ino = st.st_ino;
  // With a last change at second 100, a read at 102 is not trusted (102 < 102 fails), but one at
  // 103 is.
  c.trusted = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) + kTimestampMarginSeconds < read_at;
  return table;
}

std::shared_ptr<const DosDirTable> DosDirCache::read_table(const std::string& host_dir,
                                                          const DosDirTable* previous) const {
  DIR* d = opendir(host_dir.c_str());
  if (d == nullptr) return nullptr;
  const bool program_dir = host_dir == program_dir_;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    // Left out here because its entry is inserted below; otherwise it would be listed twice.
    if (program_dir && name == program_name_) continue;
    names.emplace_back(name);
  }
  closedir(d);
  // Both the binary search for the program's place and the choice among twins rely on this order.
  std::sort(names.begin(), names.end());

  auto table = std::make_shared<DosDirTable>();
  std::set<std::string> reserved;
  if (program_dir) reserved.insert(kProgramDosName);
  std::map<std::string, std::string> aliases;
  if (previous != nullptr)
    for (const DosDirEntry& e : previous->entries)
      if (!e.program && e.dos != upper_ascii(e.host)) aliases.emplace(e.host, e.dos);
  const std::vector<std::string> dos = assign_dos_names(names, reserved, aliases);
  table->entries.reserve(names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i) table->entries.push_back({names[i], dos[i], false});
  if (program_dir) {
    // The program's own file stands where its host name sorts; it is listed even when
    // the host file is missing, so that its companion files are made beside it.
    DosDirEntry program{program_name_, kProgramDosName, true};
    auto pos = std::lower_bound(table->entries.begin(), table->entries.end(), program_name_,
                                [](const DosDirEntry& e, const std::string& n) { return e.host < n; });
    // Inserting shifts later entries, so the indexes are filled only afterwards.
    table->entries.insert(pos, std::move(program));
  }
  // Sized once: growing them entry by entry costs more than reading a large directory.
  table->by_host.reserve(table->entries.size());
  table->by_dos.reserve(table->entries.size());
  table->by_host_upper.reserve(table->entries.size());
  for (size_t i = 0; i < table->entries.size(); ++i) {
    const DosDirEntry& e = table->entries[i];
    table->by_host.emplace(e.host, i);
    table->by_dos.emplace(e.dos, i);
    // emplace keeps the first key: of "Data" and "data", "Data" sorts first and owns "DATA".
    table->by_host_upper.emplace(upper_ascii(e.host), i);
  }
  return table;
}

}  // namespace bl
