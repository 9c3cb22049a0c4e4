// The DOS services on a POSIX host. DOS paths ("C:\WORK\DATA.TXT") are resolved one
// component at a time through the directory name tables of posix_dir_cache; file
// handles are CachedFile objects; the copy stand-in is in posix_copy.
//
// Choices where DOS itself gives no host equivalent:
// - Find-first lists a directory in byte order of its host names ("." and ".." first
//   below a root); a pattern without wildcards looks the name up as open() does. No
//   match at all is "no more files", a missing directory "path not found", one that
//   cannot be listed "access denied".
// - The running program is BYTELORE.EXE in its directory even when the configured
//   host file does not exist (a test setup), so its companion files are found and made
//   beside it; opening it then fails as for any missing file.
// - Directories never carry the read-only bit (the file selector takes only entries of
//   exactly 10h as directories); a directory whose name begins with "." is hidden.
// - Devices: LPT1-LPT3, COM1-COM4, PRN (= LPT1), AUX (= COM1) and NUL (/dev/null), in
//   any directory and with any extension, as DOS has them. CON is refused: the
//   terminal belongs to the screen.
// - COMSPEC, when the environment has none, names our own stand-in, C:\COMMAND.COM.
// - A name the program creates must be a valid 8.3 name; the host file gets its lower
//   case form unless a file of that name exists in any case.
// - Writing by name (open for writing, create, a replacement) follows a symbolic link
//   only when it belongs to the user or to root; another one is access denied.
// - A replacement is written to a fresh temporary file beside the file (its mode and
//   owner copied) and renamed over it at the commit, so that a failed save leaves the
//   old content whole. A file with more than one link, one in a folder the user may not
//   write, or one whose owner the user cannot give to a new file is written in place
//   instead (cut to its new length), which keeps its links but not the old content when
//   the writing fails.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstring>
#include <span>

#include "platform/critical_errno.h"
#include "platform/dos_path.h"
#include "platform/host/host_files.h"
#include "platform/host/posix_copy.h"
#include "platform/host/posix_dir_cache.h"
#include "platform/host/posix_dos.h"
#include "platform/host/posix_dos_names.h"
#include "platform/host/posix_file_cache.h"

extern char** environ;

namespace bl {

namespace {

constexpr int kDriveCount = 26;
constexpr size_t kMaxDirectoryChars = 64;  // "C:\..." as DOS reports it
constexpr int16_t kFirstHandle = 5;         // 0-4 are the standard handles of DOS
constexpr int16_t kLastHandle = 254;

// A host path with "." and ".." and symbolic links taken out, when it exists.
std::string canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf) != nullptr) return buf;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string parent_of(const std::string& host) {
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return host.substr(0, slash);
}

std::string base_of(const std::string& host) {
  const size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i <= path.size()) {
    const size_t j = path.find_first_of("\\/", i);
    const size_t end = j == std::string_view::npos ? path.size() : j;
    if (end > i) out.push_back(path.substr(i, end - i));
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  return out;
}

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

DosError open_error(int e) {
  switch (e) {
    case ENOENT:
      return DosError::file_not_found;
    case ENOTDIR:
      return DosError::path_not_found;
    case EMFILE:
    case ENFILE:
      return DosError::too_many_open_files;
    case ENXIO:  // a fifo nobody reads, a port with no device behind it
      return DosError::not_ready;
    case ETXTBSY:  // a program runs from the file
    case EWOULDBLOCK:  // another program holds its lock
      return DosError::sharing_violation;
    default:
      return DosError::access_denied;
  }
}

// Opens without blocking on a fifo or a serial line without carrier, then switches the
// descriptor back to blocking I/O.
int open_host(const std::string& host, int flags) {
  const int fd = ::open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// What a file of this kind may be opened for. Reading a fifo, a socket or a character
// device (the controlling terminal among them) would block or steal the typed keys, so
// only writing reaches them (print destinations). A block device is read, never written:
// a disk seen in a hex viewer is not patched by accident.
DosError open_refusal(const struct stat& st, OpenMode mode) {
  if (S_ISDIR(st.st_mode)) return DosError::access_denied;
  if (S_ISBLK(st.st_mode)) return mode == OpenMode::read ? DosError::none : DosError::access_denied;
  if (!S_ISREG(st.st_mode)) return mode == OpenMode::write ? DosError::none : DosError::access_denied;
  if (mode != OpenMode::read && !user_may_write(st)) return DosError::access_denied;
  return DosError::none;
}

// A writer by name may reach host only through links it may follow.
bool may_write_through(const std::string& host) { return follow_owned_links(host).has_value(); }

// The new content's file beside target: a fresh temporary file with the old file's mode
// and owner (old is null for a new file). -1 with errno set when it cannot be made so.
int replacement_beside(const std::string& target, const struct stat* old, std::string& temporary) {
  const int fd = create_temporary_file(parent_of(target), ".bytelore-", 0666, temporary);
  if (fd < 0 || old == nullptr) return fd;
  struct stat made {};
  bool ok = fstat(fd, &made) == 0;
  // The owner first: a change of owner clears set-id bits the mode then gives back.
  if (ok && (made.st_uid != old->st_uid || made.st_gid != old->st_gid)) ok = fchown(fd, old->st_uid, old->st_gid) == 0;
  ok = ok && fchmod(fd, old->st_mode & 07777) == 0;
  if (ok) return fd;
  const int e = errno;
  ::close(fd);
  remove_temporary_file(temporary);
  temporary.clear();
  errno = e;
  return -1;
}

// The file itself, checked to be the one that was looked at.
int open_in_place(const std::string& target, const struct stat& old) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat now {};
  if (fstat(fd, &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino || !S_ISREG(now.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

int open_flags(OpenMode mode) {
  switch (mode) {
    case OpenMode::read:
      return O_RDONLY;
    case OpenMode::write:
      return O_WRONLY;
    default:
      return O_RDWR;
  }
}

}  // namespace

class PosixDos final : public Dos {
 public:
  explicit PosixDos(const PosixDosConfig& config);

  DosResult<int16_t> open(std::string_view path, OpenMode mode) override;
  DosResult<int16_t> create(std::string_view path) override;
  DosError close(int16_t handle) override;
  DosResult<int64_t> seek(int16_t handle, int64_t offset, SeekFrom from) override;
  DosResult<int32_t> read(int16_t handle, void* buffer, int32_t n) override;
  DosResult<int32_t> write(int16_t handle, const void* buffer, int32_t n) override;
  DosError set_size(int16_t handle, int64_t size) override;
  DosResult<FileStamp> get_stamp(int16_t handle) override;
  DosError set_stamp(int16_t handle, FileStamp stamp) override;
  DosResult<FileIdentity> identity(int16_t handle) override;
  DosError set_mtime(int16_t handle, int64_t mtime_ns) override;
  bool is_device(int16_t handle) override;
  DosError commit(int16_t handle) override;
  std::unique_ptr<FileView> view(int16_t handle, int64_t offset, int64_t n) override {
    CachedFile* f = file(handle);
    return f ? f->view(offset, n) : nullptr;
  }
  std::optional<FileId> file_id(std::string_view path) override;
  std::optional<FileId> handle_id(int16_t handle) override;
  DosResult<int64_t> free_space(int16_t handle) override;
  bool may_write(std::string_view path) override;
  bool exists(std::string_view path) override;
  DosError remove(std::string_view path) override;
  DosError rename(std::string_view from, std::string_view to) override;
  DosResult<FindEntry> find_first(std::string_view pattern, uint8_t attr_mask, FindState& state) override;
  DosResult<FindEntry> find_next(FindState& state) override;
  int16_t current_drive() override { return static_cast<int16_t>(current_); }
  int16_t set_current_drive(int16_t drive) override;
  std::string current_directory() override { return dos_directory(current_, drives_[current_].cwd); }
  DosError set_current_directory(std::string_view path) override;
  std::optional<std::string> getenv(std::string_view name) override;
  std::string program_path() override { return program_path_; }
  int run_command(std::string_view line) override;
  void set_critical_error_handler(CriticalErrorHandler* handler) override { gate_.install(handler); }
  void at_key_wait() override;
  std::optional<DosLocation> locate_host_path(std::string_view host_path) override;
  std::optional<std::string> host_name(std::string_view path) override;
  std::string lost_start_directory() override { return lost_start_; }
  DosResult<int16_t> open_replacement(std::string_view path) override;
  DosError commit_replacement(int16_t handle) override;
  ~PosixDos() override;

 private:
  // Where a replacement's content goes; temporary is empty when written in place.
  struct Replacement {
    std::string target;
    std::string temporary;
  };
  struct Drive {
    std::string root;              // canonical host directory; empty when not mapped
    std::vector<std::string> cwd;  // current directory as DOS names below the root
  };
  // A directory reached through a DOS path.
  struct HostDir {
    int drive = 0;
    std::string host;
    std::vector<std::string> dos;
  };
  // A DOS path split into its directory and its last component.
  struct SplitPath {
    int drive = 0;
    std::vector<std::string> dir;  // from the drive's root, "." and ".." applied
    std::string name;              // may be empty ("C:\")
  };
  // A file name looked up in a directory; entry is empty when there is no such file.
  struct HostFile {
    HostDir dir;
    std::optional<DosDirEntry> entry;
    std::string host() const { return join_host_path(dir.host, entry->host); }
  };

  bool mapped(int drive) const { return drive >= 0 && drive < kDriveCount && !drives_[drive].root.empty(); }
  static std::string dos_directory(int drive, const std::vector<std::string>& parts);
  std::optional<std::string> env(const std::string& name) const;
  void map_drives(const PosixDosConfig& config);
  int mount_as_free_drive(const std::string& host);
  std::optional<HostDir> dos_form(const std::string& host);
  std::optional<HostDir> dos_form_or_drive(const std::string& host);
  DosResult<SplitPath> split_path(std::string_view path, bool last_is_dir) const;
  DosResult<HostDir> resolve_dir(int drive, const std::vector<std::string>& parts);
  DosResult<HostFile> resolve_file(std::string_view path);
  std::optional<std::string> device_host_path(std::string_view name, bool* from_variable) const;
  DosResult<int16_t> open_device(std::string_view name, OpenMode mode);
  DosResult<int16_t> add_handle(int fd);
  CachedFile* file(int16_t handle);
  std::vector<CachedFile*> open_files() const;
  void flush_all();
  std::optional<FindEntry> find_entry(const std::string& host, const std::string& dos_name,
                                      const DosDirEntry* entry) const;
  static bool allowed(const FindEntry& e, uint8_t attr_mask);

  std::array<Drive, kDriveCount> drives_;
  int current_ = 2;
  std::map<std::string, std::string> env_;
  std::string program_path_;
  DosDirCache dirs_;
  std::map<int16_t, std::unique_ptr<CachedFile>> handles_;
  CriticalErrorGate gate_;
  std::string start_host_;  // the host directory relative host paths start from
  std::string lost_start_;
  // Handles closed while the handler runs (its Abort closes the file): a write-out of
  // one of them may be further up the stack, so they are freed at the next key wait.
  std::vector<std::unique_ptr<CachedFile>> closed_in_handler_;
  std::map<int16_t, Replacement> replacements_;
};

PosixDos::~PosixDos() {
  for (const auto& [h, r] : replacements_) remove_temporary_file(r.temporary);
}

PosixDos::PosixDos(const PosixDosConfig& config) {
  if (config.use_process_environment)
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      const std::string_view kv = *e;
      const size_t eq = kv.find('=');
      if (eq != std::string_view::npos) env_.emplace(std::string(kv.substr(0, eq)), std::string(kv.substr(eq + 1)));
    }
  for (const auto& [k, v] : config.environment) env_[k] = v;

  std::string exe = config.program_host_path;
  if (exe.empty()) {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "/bytelore";
  }
  const std::string exe_dir = canonical(parent_of(exe));
  dirs_.set_program(exe_dir, base_of(exe));

  map_drives(config);

  // The start directory; one without a short enough DOS form becomes a drive's root. One
  // deleted before the start cannot be entered: the program starts in the root and says
  // so (lost_start_directory) instead of pretending the root was where it started.
  char cwd[PATH_MAX];
  std::string start = config.start_directory;
  if (start.empty() && getcwd(cwd, sizeof cwd) != nullptr) start = cwd;
  if (start.empty()) {
    const ssize_t n = readlink("/proc/self/cwd", cwd, sizeof cwd - 1);
    lost_start_ = n > 0 ? std::string(cwd, static_cast<size_t>(n)) : std::string("?");
    constexpr std::string_view kDeleted = " (deleted)";
    if (lost_start_.ends_with(kDeleted)) lost_start_.resize(lost_start_.size() - kDeleted.size());
  } else if (struct stat st {}; stat(start.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    lost_start_ = start;
  }
  start = lost_start_.empty() ? canonical(start) : drives_[current_].root;
  start_host_ = start;
  if (std::optional<HostDir> start_dos = dos_form_or_drive(start)) {
    current_ = start_dos->drive;
    drives_[current_].cwd = start_dos->dos;
  }

  std::optional<HostDir> exe_dos = dos_form_or_drive(exe_dir);
  const std::string dir = exe_dos ? dos_directory(exe_dos->drive, exe_dos->dos) : "C:\\";
  program_path_ = join_dos_path(dir, "BYTELORE.EXE");
}

void PosixDos::map_drives(const PosixDosConfig& config) {
  std::map<char, std::string> roots = config.drives;
  if (roots.empty()) roots['C'] = "/";
  if (config.read_drive_variable)
    if (auto var = env("BYTELORE_DRIVES")) {
      // "D=/home/me;E=/mnt/usb"
      size_t i = 0;
      while (i <= var->size()) {
        const size_t end = std::min(var->find(';', i), var->size());
        const std::string item = var->substr(i, end - i);
        const char letter = item.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
        // More letters only: C: stays what it is.
        if (item.size() > 2 && item[1] == '=' && letter >= 'A' && letter <= 'Z' && letter != 'C' && item[2] == '/')
          roots[letter] = item.substr(2);
        i = end + 1;
      }
    }
  for (const auto& [letter, root] : roots) {
    const int d = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    if (d >= 0 && d < kDriveCount && !root.empty()) drives_[d].root = canonical(root);
  }
  current_ = mapped(2) ? 2 : 0;
  while (current_ < kDriveCount - 1 && !mapped(current_)) ++current_;
}

int PosixDos::mount_as_free_drive(const std::string& host) {
  for (int d = 3; d < kDriveCount; ++d)
    if (!mapped(d)) {
      drives_[d].root = host;
      return d;
    }
  return -1;
}

std::string PosixDos::dos_directory(int drive, const std::vector<std::string>& parts) {
  std::string s{static_cast<char>('A' + drive), ':', '\\'};
  for (const std::string& part : parts) s = join_dos_path(s, part);
  return s;
}

std::optional<std::string> PosixDos::env(const std::string& name) const {
  auto it = env_.find(name);
  if (it == env_.end()) return std::nullopt;
  return it->second;
}

// The DOS form of a canonical host directory: the drive with the longest root above it
// and the DOS name of every component below, at most 64 characters.
std::optional<PosixDos::HostDir> PosixDos::dos_form(const std::string& host) {
  int best = -1;
  for (int d = 0; d < kDriveCount; ++d) {
    const std::string& root = drives_[d].root;
    if (root.empty()) continue;
    const bool under = host == root || (root == "/" ? host.starts_with('/')
                                                     : host.starts_with(root + "/"));
    if (under && (best < 0 || root.size() > drives_[best].root.size())) best = d;
  }
  if (best < 0) return std::nullopt;
  HostDir dir{best, drives_[best].root, {}};
  const std::string rest = host.substr(std::min(host.size(), drives_[best].root.size()));
  for (std::string_view part : split_components(rest)) {
    auto table = dirs_.table(dir.host);
    if (!table) return std::nullopt;
    auto it = table->by_host.find(std::string(part));
    if (it == table->by_host.end()) return std::nullopt;
    dir.dos.push_back(table->entries[it->second].dos);
    dir.host = join_host_path(dir.host, part);
  }
  if (dos_directory(dir.drive, dir.dos).size() > kMaxDirectoryChars) return std::nullopt;
  return dir;
}

std::optional<PosixDos::HostDir> PosixDos::dos_form_or_drive(const std::string& host) {
  if (std::optional<HostDir> dir = dos_form(host)) return dir;
  for (int d = 0; d < kDriveCount; ++d)
    if (drives_[d].root == host) return HostDir{d, host, {}};  // mounted before
  const int d = mount_as_free_drive(host);
  if (d < 0) return std::nullopt;
  return HostDir{d, host, {}};
}

DosResult<PosixDos::SplitPath> PosixDos::split_path(std::string_view path, bool last_is_dir) const {
  SplitPath out;
  out.drive = current_;
  if (path.size() >= 2 && path[1] == ':') {
    if (!std::isalpha(static_cast<unsigned char>(path[0]))) return DosError::path_not_found;
    out.drive = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
    path.remove_prefix(2);
  }
  if (!mapped(out.drive)) return DosError::path_not_found;
  const bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  if (!absolute) out.dir = drives_[out.drive].cwd;
  std::vector<std::string_view> parts = split_components(path);
  if (!last_is_dir && !parts.empty() && path.find_last_of("\\/") != path.size() - 1) {
    out.name = std::string(parts.back());
    parts.pop_back();
  }
  for (std::string_view part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!out.dir.empty()) out.dir.pop_back();
      continue;
    }
    if (has_wildcard(part)) return DosError::path_not_found;
    out.dir.emplace_back(part);
  }
  return {out};
}

DosResult<PosixDos::HostDir> PosixDos::resolve_dir(int drive, const std::vector<std::string>& parts) {
  HostDir dir{drive, drives_[drive].root, {}};
  for (const std::string& part : parts) {
    auto table = dirs_.table(dir.host);
    const DosDirEntry* e = table ? table->lookup(part) : nullptr;
    if (e == nullptr) return DosError::path_not_found;
    const std::string child = join_host_path(dir.host, e->host);
    struct stat st {};
    if (stat(child.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DosError::path_not_found;
    dir.dos.push_back(e->dos);
    dir.host = child;
  }
  if (dos_directory(drive, dir.dos).size() > kMaxDirectoryChars) return DosError::path_not_found;
  return {dir};
}

DosResult<PosixDos::HostFile> PosixDos::resolve_file(std::string_view path) {
  auto split = split_path(path, false);
  if (!split.ok()) return split.error;
  if (split.value.name.empty() || has_wildcard(split.value.name)) return DosError::file_not_found;
  auto dir = resolve_dir(split.value.drive, split.value.dir);
  if (!dir.ok()) return dir.error;
  HostFile f{dir.value, std::nullopt};
  auto table = dirs_.table(f.dir.host);
  if (table)
    if (const DosDirEntry* e = table->lookup(split.value.name)) f.entry = *e;
  return {f};
}

std::optional<std::string> PosixDos::device_host_path(std::string_view name, bool* from_variable) const {
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  std::string dev = upper_ascii(name.substr(0, name.find('.')));
  if (dev == "PRN") dev = "LPT1";
  if (dev == "AUX") dev = "COM1";
  *from_variable = false;
  if (dev == "NUL") return "/dev/null";
  if (auto var = env("BYTELORE_" + dev); var && !var->empty()) {
    *from_variable = true;
    return var;
  }
  if (dev.size() == 4 && dev.starts_with("LPT")) return "/dev/lp" + std::to_string(dev[3] - '1');
  if (dev.size() == 4 && dev.starts_with("COM")) return "/dev/ttyS" + std::to_string(dev[3] - '1');
  return std::nullopt;  // CON: the terminal belongs to the screen
}

DosResult<int16_t> PosixDos::open_device(std::string_view name, OpenMode mode) {
  bool from_variable = false;
  const auto host = device_host_path(name, &from_variable);
  if (!host) return DosError::access_denied;
  // Never the current file: a port or a fifo read would wait for ever, and a file named
  // by a device variable is an output, not something to patch.
  if (mode != OpenMode::write) return DosError::access_denied;
  if (!may_write_through(*host)) return DosError::access_denied;
  int flags = open_flags(mode);
  // A file named by BYTELORE_LPT1 and the like collects what is printed to it.
  if (from_variable && mode != OpenMode::read) flags |= O_CREAT | O_APPEND;
  const int fd = open_host(*host, flags);
  if (fd < 0) return open_error(errno);
  return add_handle(fd);
}

DosResult<int16_t> PosixDos::add_handle(int fd) {
  int16_t h = kFirstHandle;
  while (h <= kLastHandle && handles_.count(h) != 0) ++h;
  struct stat st {};
  if (h > kLastHandle || fstat(fd, &st) != 0) {
    ::close(fd);
    return DosError::too_many_open_files;
  }
  const bool writable = (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
  auto on_error = [this](int, bool character_device) { return gate_.ask(character_device); };
  // A block device is read at offsets like a file (and has its size from a seek to its end).
  const bool cacheable = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
  // A port, a fifo or a socket is written without blocking: the cache waits for it with a
  // timeout and calls it not ready (the printer's prompt) when it takes nothing.
  if (!cacheable) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  handles_[h] = std::make_unique<CachedFile>(fd, cacheable, S_ISCHR(st.st_mode), writable, on_error);
  return h;
}

CachedFile* PosixDos::file(int16_t handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : it->second.get();
}

// The handler may close handles while one is written out: loops walk a copy.
std::vector<CachedFile*> PosixDos::open_files() const {
  std::vector<CachedFile*> files;
  for (const auto& [h, f] : handles_) files.push_back(f.get());
  return files;
}

// Before the host looks at files by name. A failure has been through the handler
// already and its bytes stay pending for the handle's own next write-out.
void PosixDos::flush_all() {
  for (CachedFile* f : open_files()) (void)f->flush();
}

DosResult<int16_t> PosixDos::open(std::string_view path, OpenMode mode) {
  auto split = split_path(path, false);
  if (split.ok() && is_device_name(split.value.name)) return open_device(split.value.name, mode);
  auto f = resolve_file(path);
  if (!f.ok()) return f.error;
  if (!f.value.entry) return DosError::file_not_found;
  const std::string host = f.value.host();
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return DosError::file_not_found;
  if (const DosError e = open_refusal(st, mode); e != DosError::none) return e;
  if (mode != OpenMode::read && !may_write_through(host)) return DosError::access_denied;
  const int fd = open_host(host, open_flags(mode));
  if (fd < 0) return open_error(errno);
  // Checked again on the descriptor: the name may have been replaced meanwhile.
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || open_refusal(opened, mode) != DosError::none) {
    ::close(fd);
    return DosError::access_denied;
  }
  // A file opened to be changed is locked while it is open, so that two programs that
  // take the lock never patch it at once.
  if (mode == OpenMode::read_write && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    return open_error(e);
  }
  return add_handle(fd);
}

DosResult<int16_t> PosixDos::create(std::string_view path) {
  auto split = split_path(path, false);
  if (!split.ok()) return split.error;
  if (is_device_name(split.value.name)) return open_device(split.value.name, OpenMode::write);
  auto f = resolve_file(path);
  if (!f.ok()) return f.error == DosError::file_not_found ? DosError::path_not_found : f.error;
  std::string host;
  if (f.value.entry) {
    host = f.value.host();
    struct stat st {};
    if (stat(host.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return DosError::access_denied;
      if (S_ISREG(st.st_mode) && !user_may_write(st)) return DosError::access_denied;
    }
    if (!may_write_through(host)) return DosError::access_denied;
  } else {
    // A new file gets the lower-case form of the DOS name it was given.
    if (!is_valid_83(split.value.name)) return DosError::path_not_found;
    host = join_host_path(f.value.dir.host, lower_ascii(split.value.name));
  }
  // A name that was free when looked at is made as a file, never through a link that
  // appeared there since.
  const int fd = open_host(host, O_RDWR | O_CREAT | O_TRUNC | (f.value.entry ? 0 : O_NOFOLLOW));
  if (fd < 0) return open_error(errno);
  dirs_.invalidate(f.value.dir.host);
  return add_handle(fd);
}

DosError PosixDos::close(int16_t handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return DosError::invalid_handle;
  const DosError e = it->second->close();
  if (gate_.asking()) closed_in_handler_.push_back(std::move(it->second));
  handles_.erase(it);
  // A replacement closed without its commit leaves the file as it was.
  if (auto r = replacements_.find(handle); r != replacements_.end()) {
    remove_temporary_file(r->second.temporary);
    dirs_.invalidate(parent_of(r->second.target));
    replacements_.erase(r);
  }
  return e;
}

DosResult<int64_t> PosixDos::seek(int16_t handle, int64_t offset, SeekFrom from) {
  CachedFile* f = file(handle);
  return f ? f->seek(offset, from) : DosResult<int64_t>{DosError::invalid_handle};
}

DosResult<int32_t> PosixDos::read(int16_t handle, void* buffer, int32_t n) {
  CachedFile* f = file(handle);
  return f ? f->read(buffer, n) : DosResult<int32_t>{DosError::invalid_handle};
}

DosResult<int32_t> PosixDos::write(int16_t handle, const void* buffer, int32_t n) {
  CachedFile* f = file(handle);
  return f ? f->write(buffer, n) : DosResult<int32_t>{DosError::invalid_handle};
}

DosError PosixDos::set_size(int16_t handle, int64_t size) {
  CachedFile* f = file(handle);
  return f ? f->set_size(size) : DosError::invalid_handle;
}

DosResult<FileStamp> PosixDos::get_stamp(int16_t handle) {
  CachedFile* f = file(handle);
  return f ? f->get_stamp() : DosResult<FileStamp>{DosError::invalid_handle};
}

DosError PosixDos::set_stamp(int16_t handle, FileStamp stamp) {
  CachedFile* f = file(handle);
  return f ? f->set_stamp(stamp) : DosError::invalid_handle;
}

DosResult<FileIdentity> PosixDos::identity(int16_t handle) {
  CachedFile* f = file(handle);
  return f ? f->identity() : DosResult<FileIdentity>{DosError::invalid_handle};
}

DosError PosixDos::set_mtime(int16_t handle, int64_t mtime_ns) {
  CachedFile* f = file(handle);
  return f ? f->set_mtime(mtime_ns) : DosError::invalid_handle;
}

bool PosixDos::is_device(int16_t handle) {
  CachedFile* f = file(handle);
  return f != nullptr && f->is_character_device();
}

DosError PosixDos::commit(int16_t handle) {
  CachedFile* f = file(handle);
  return f ? f->commit() : DosError::invalid_handle;
}

std::optional<FileId> PosixDos::file_id(std::string_view path) {
  std::optional<std::string> host;
  auto split = split_path(path, false);
  if (split.ok() && is_device_name(split.value.name)) {
    bool from_variable = false;
    host = device_host_path(split.value.name, &from_variable);
  } else if (auto f = resolve_file(path); f.ok() && f.value.entry) {
    host = f.value.host();
  }
  struct stat st {};
  if (!host || stat(host->c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::optional<FileId> PosixDos::handle_id(int16_t handle) {
  CachedFile* f = file(handle);
  struct stat st {};
  if (f == nullptr || fstat(f->descriptor(), &st) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

DosResult<int64_t> PosixDos::free_space(int16_t handle) {
  CachedFile* f = file(handle);
  return f ? f->free_space() : DosResult<int64_t>{DosError::invalid_handle};
}

// A program running from the file makes it busy, not read-only: that passes.
bool PosixDos::may_write(std::string_view path) {
  auto split = split_path(path, false);
  if (split.ok() && is_device_name(split.value.name)) return false;
  auto f = resolve_file(path);
  if (!f.ok() || !f.value.entry) return false;
  const std::string host = f.value.host();
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || open_refusal(st, OpenMode::read_write) != DosError::none) return false;
  return faccessat(AT_FDCWD, host.c_str(), W_OK, AT_EACCESS) == 0 || errno == ETXTBSY;
}

bool PosixDos::exists(std::string_view path) {
  auto split = split_path(path, false);
  if (split.ok() && is_device_name(split.value.name)) {
    bool from_variable = false;
    const auto host = device_host_path(split.value.name, &from_variable);
    return host && access(host->c_str(), F_OK) == 0;
  }
  auto f = resolve_file(path);
  return f.ok() && f.value.entry.has_value();
}

DosError PosixDos::remove(std::string_view path) {
  auto split = split_path(path, false);
  if (split.ok() && is_device_name(split.value.name)) return DosError::access_denied;
  auto f = resolve_file(path);
  if (!f.ok()) return f.error;
  if (!f.value.entry) return DosError::file_not_found;
  const std::string host = f.value.host();
  struct stat st {};
  if (lstat(host.c_str(), &st) != 0) return DosError::file_not_found;
  if (S_ISDIR(st.st_mode)) return DosError::access_denied;
  if (S_ISREG(st.st_mode) && !user_may_write(st)) return DosError::access_denied;
  if (unlink(host.c_str()) != 0) return open_error(errno);
  dirs_.invalidate(f.value.dir.host);
  return DosError::none;
}

DosError PosixDos::rename(std::string_view from, std::string_view to) {
  for (std::string_view path : {from, to}) {
    auto split = split_path(path, false);
    if (split.ok() && is_device_name(split.value.name)) return DosError::access_denied;
  }
  auto source = resolve_file(from);
  if (!source.ok()) return source.error;
  if (!source.value.entry) return DosError::file_not_found;
  auto t = resolve_file(to);
  if (!t.ok()) return t.error == DosError::file_not_found ? DosError::path_not_found : t.error;
  std::string target;
  if (t.value.entry) {
    target = t.value.host();
    struct stat st {};
    if (lstat(target.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return DosError::access_denied;
      if (S_ISREG(st.st_mode) && !user_may_write(st)) return DosError::access_denied;
    }
  } else {
    const auto split = split_path(to, false);
    if (!split.ok() || !is_valid_83(split.value.name)) return DosError::path_not_found;
    target = join_host_path(t.value.dir.host, lower_ascii(split.value.name));
  }
  if (::rename(source.value.host().c_str(), target.c_str()) != 0) return open_error(errno);
  dirs_.invalidate(source.value.dir.host);
  dirs_.invalidate(t.value.dir.host);
  return DosError::none;
}

// The find-first entry of a host path; null when it cannot be seen. The running
// program is seen even when its host file is missing.
std::optional<FindEntry> PosixDos::find_entry(const std::string& host, const std::string& dos_name,
                                              const DosDirEntry* entry) const {
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 && lstat(host.c_str(), &st) != 0) {
    if (entry != nullptr && entry->program) return FindEntry{dos_name, attr::archive, 0, {0, 0x21}};
    return std::nullopt;
  }
  FindEntry fe;
  fe.name = dos_name;
  fe.attributes = dos_attributes(st, entry != nullptr ? entry->host : dos_name);
  fe.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  fe.stamp = stamp_from_time(st.st_mtim.tv_sec);
  return fe;
}

// Hidden, system and directory entries only when their bits are in the mask.
bool PosixDos::allowed(const FindEntry& e, uint8_t attr_mask) {
  return (e.attributes & (attr::hidden | attr::system | attr::directory) & ~attr_mask) == 0;
}

// "." and ".." and a name without wildcards are looked at at once; the entries of a
// pattern one at a time as find-next asks for them.
DosResult<FindEntry> PosixDos::find_first(std::string_view pattern, uint8_t attr_mask, FindState& state) {
  state = FindState{};
  flush_all();  // sizes and dates as written through the handles
  auto split = split_path(pattern, false);
  if (!split.ok()) return split.error;
  auto dir = resolve_dir(split.value.drive, split.value.dir);
  if (!dir.ok()) return dir.error;
  // A mask of exactly the volume bit asks for the volume label alone; a host directory has none.
  if (attr_mask == attr::volume) return DosError::no_more_files;
  const std::string mask = split.value.name.empty() ? "*.*" : split.value.name;
  const auto add = [&](std::optional<FindEntry> e) {
    if (e && allowed(*e, attr_mask)) state.entries.push_back(std::move(*e));
  };
  // A directory that cannot be listed is not an empty one: the caller can say so.
  auto table = dirs_.table(dir.value.host);
  if (!table) return DosError::access_denied;
  if (!dir.value.dos.empty()) {
    for (const char* dots : {".", ".."})
      if (dos_mask_match(mask, dots))
        add(find_entry(dots[1] ? parent_of(dir.value.host) : dir.value.host, dots, nullptr));
  }
  if (!has_wildcard(mask)) {
    if (const DosDirEntry* e = table->lookup(mask)) add(find_entry(join_host_path(dir.value.host, e->host), e->dos, e));
  } else {
    state.more = [this, table, host = dir.value.host, mask, attr_mask, i = size_t{0}]() mutable {
      while (i < table->entries.size()) {
        const DosDirEntry& e = table->entries[i++];
        if (!dos_mask_match(mask, e.dos)) continue;
        std::optional<FindEntry> found = find_entry(join_host_path(host, e.host), e.dos, &e);
        if (found && allowed(*found, attr_mask)) return found;
      }
      return std::optional<FindEntry>{};
    };
  }
  return find_next(state);
}

DosResult<FindEntry> PosixDos::find_next(FindState& state) {
  if (state.next < state.entries.size()) return {state.entries[state.next++]};
  if (state.more) {
    if (std::optional<FindEntry> found = state.more()) return {std::move(*found)};
    state.more = nullptr;
  }
  return DosError::no_more_files;
}

int16_t PosixDos::set_current_drive(int16_t drive) {
  if (mapped(drive)) current_ = drive;
  return kDriveCount;
}

DosError PosixDos::set_current_directory(std::string_view path) {
  if (path.empty()) return DosError::path_not_found;
  auto split = split_path(path, true);
  if (!split.ok()) return split.error;
  auto dir = resolve_dir(split.value.drive, split.value.dir);
  if (!dir.ok()) return dir.error;
  drives_[dir.value.drive].cwd = dir.value.dos;
  return DosError::none;
}

std::optional<std::string> PosixDos::getenv(std::string_view name) {
  const std::string key(name);
  auto value = env(key);
  if (key == "COMSPEC" && !value) return "C:\\COMMAND.COM";  // our own stand-in
  if (key != "PATH" || !value) return value;
  // The host PATH in DOS form; directories that have none are left out.
  std::string dos;
  size_t i = 0;
  while (i <= value->size()) {
    const size_t end = std::min(value->find(':', i), value->size());
    const std::string item = value->substr(i, end - i);
    if (!item.empty() && item[0] == '/')
      if (auto d = dos_form(canonical(item))) {
        if (!dos.empty()) dos += ';';
        dos += dos_directory(d->drive, d->dos);
      }
    i = end + 1;
  }
  return dos;
}

int PosixDos::run_command(std::string_view line) {
  const auto command = parse_copy_command(line);
  if (!command) return 1;
  flush_all();
  auto source = resolve_file(command->source);
  if (!source.ok() || !source.value.entry) return 1;
  // The target: an existing file, a file to be made in an existing directory, or an
  // existing directory that receives the file under its own name.
  std::string target;
  std::string target_dir;
  auto t = resolve_file(command->target);
  if (t.ok()) {
    target_dir = t.value.dir.host;
    if (t.value.entry) {
      target = t.value.host();
      struct stat st {};
      if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        target_dir = target;
        target = join_host_path(target, source.value.entry->host);
      }
    } else {
      const auto split = split_path(command->target, false);
      if (!split.ok() || !is_valid_83(split.value.name)) return 1;
      target = join_host_path(target_dir, lower_ascii(split.value.name));
    }
  } else {
    const auto split = split_path(command->target, true);
    if (!split.ok()) return 1;
    const auto dir = resolve_dir(split.value.drive, split.value.dir);
    if (!dir.ok()) return 1;
    target_dir = dir.value.host;
    target = join_host_path(target_dir, source.value.entry->host);
  }
  const int result = copy_host_file(source.value.host(), target);
  dirs_.invalidate(target_dir);
  return result;
}

std::optional<DosLocation> PosixDos::locate_host_path(std::string_view host_path) {
  if (host_path.empty()) return std::nullopt;
  const std::string given(host_path);
  const std::string host = given[0] == '/' ? given : join_host_path(start_host_, given);
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return std::nullopt;
  const std::string real = canonical(host);
  const bool is_dir = S_ISDIR(st.st_mode);
  const std::optional<HostDir> dir = dos_form_or_drive(is_dir ? real : parent_of(real));
  if (!dir) return std::nullopt;
  DosLocation where{dos_directory(dir->drive, dir->dos), {}};
  if (is_dir) return where;
  auto table = dirs_.table(dir->host);
  if (!table) return std::nullopt;
  const auto it = table->by_host.find(base_of(real));
  if (it == table->by_host.end()) return std::nullopt;
  where.name = table->entries[it->second].dos;
  return where;
}

std::optional<std::string> PosixDos::host_name(std::string_view path) {
  auto f = resolve_file(path);
  if (!f.ok() || !f.value.entry) return std::nullopt;
  return f.value.entry->host;
}

void PosixDos::at_key_wait() {
  if (gate_.asking()) return;
  closed_in_handler_.clear();
  // A failure has reached the handler; its bytes stay pending and its window in place.
  for (CachedFile* f : open_files()) (void)f->at_key_wait();
}

DosResult<int16_t> PosixDos::open_replacement(std::string_view path) {
  auto split = split_path(path, false);
  if (!split.ok()) return split.error;
  if (is_device_name(split.value.name)) return DosError::access_denied;
  auto f = resolve_file(path);
  if (!f.ok()) return f.error == DosError::file_not_found ? DosError::path_not_found : f.error;
  Replacement r;
  struct stat old {};
  const bool existing = f.value.entry.has_value();
  if (existing) {
    const std::optional<std::string> followed = follow_owned_links(f.value.host());
    if (!followed) return DosError::access_denied;
    r.target = *followed;
    if (stat(r.target.c_str(), &old) != 0) return open_error(errno);
    if (!S_ISREG(old.st_mode) || !user_may_write(old)) return DosError::access_denied;
  } else {
    if (!is_valid_83(split.value.name)) return DosError::path_not_found;
    r.target = join_host_path(f.value.dir.host, lower_ascii(split.value.name));
  }
  int fd = -1;
  if (existing && old.st_nlink > 1) {
    fd = open_in_place(r.target, old);
  } else {
    fd = replacement_beside(r.target, existing ? &old : nullptr, r.temporary);
    // A folder closed to the user, or an owner that cannot be given: in place.
    if (fd < 0 && existing && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = open_in_place(r.target, old);
  }
  if (fd < 0) return open_error(errno);
  const DosResult<int16_t> h = add_handle(fd);
  if (!h.ok()) {
    remove_temporary_file(r.temporary);
    return h.error;
  }
  replacements_[h.value] = std::move(r);
  return h;
}

// On the disk before the rename, so that a power cut leaves the old file or the new one.
DosError PosixDos::commit_replacement(int16_t handle) {
  auto it = replacements_.find(handle);
  CachedFile* f = file(handle);
  if (it == replacements_.end() || f == nullptr) return DosError::invalid_handle;
  if (const DosError e = f->commit(); e != DosError::none) return e;
  const Replacement r = std::move(it->second);
  replacements_.erase(it);
  const DosError closed = close(handle);
  const std::string folder = parent_of(r.target);
  dirs_.invalidate(folder);
  if (closed != DosError::none) {
    remove_temporary_file(r.temporary);
    return closed;
  }
  if (r.temporary.empty()) return DosError::none;
  if (::rename(r.temporary.c_str(), r.target.c_str()) != 0) {
    remove_temporary_file(r.temporary);
    return DosError::write_fault;
  }
  temporary_file_kept(r.temporary);
  sync_directory(folder);
  return DosError::none;
}

std::unique_ptr<Dos> make_posix_dos(const PosixDosConfig& config) { return std::make_unique<PosixDos>(config); }

}  // namespace bl
