/*
 * Keeps named state files in one folder through plain POSIX calls. PosixStateFiles joins each name
 * to its folder and hands out objects that own an open descriptor, one kind for positioned reads
 * and writes, the other for a held lock. ready() makes the folder; the other calls expect it to
 * exist. Failures come back as false, null, -1 or an empty list.
 */
#include "platform/host/posix_state_files.h"

#include "platform/host/writeout.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace bl {

namespace {

class PosixStateFile final : public StateFile {
 public:
  explicit PosixStateFile(int fd) : fd_(fd) {}
  ~PosixStateFile() override { ::close(fd_); }

  bool read_at(int64_t at, void* buffer, size_t n) override {
    auto* p = static_cast<char*>(buffer);
    // pread may deliver less than asked, so the loop goes on from what is done. End of file counts
    // as failure: 100 bytes asked at 50 of a 120-byte file read 70, then 0, and the result is
    // false with the buffer partly filled.
    for (size_t done = 0; done < n;) {
      const ssize_t r = pread(fd_, p + done, n - done, at + static_cast<int64_t>(done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      done += static_cast<size_t>(r);
    }
    return true;
  }
  bool write_at(int64_t at, const void* buffer, size_t n) override {
    const auto* p = static_cast<const char*>(buffer);
    for (size_t done = 0; done < n;) {
      const ssize_t r = pwrite(fd_, p + done, n - done, at + static_cast<int64_t>(done));
      if (r < 0 && errno == EINTR) continue;
      // A failure here can leave the first part of the range already written.
      if (r <= 0) return false;
      done += static_cast<size_t>(r);
    }
    // Every write here is synced soon: its write-out starts now, alongside the next ones.
    start_writeout(fd_, at, static_cast<int64_t>(n));
    return true;
  }
  int64_t size() override {
    struct stat st {};
    return fstat(fd_, &st) == 0 ? st.st_size : -1;
  }
  bool truncate(int64_t size) override { return ftruncate(fd_, size) == 0; }
  // Covers the file's data and size, not its name in the folder; sync_folder() does that.
  bool sync() override { return fdatasync(fd_) == 0; }

 private:
  int fd_;
};

class PosixStateLock final : public StateLock {
 public:
  explicit PosixStateLock(int fd) : fd_(fd) {}
  ~PosixStateLock() override { ::close(fd_); }  // closing releases the lock

 private:
  int fd_;
};

bool make_folders(const std::string& path) {
  // Each prefix that ends before a slash or at the end is made in turn: "/a/b" gives "/a" at i = 2
  // and "/a/b" at i = 4. Starting at 1 skips the root's empty prefix.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  // EEXIST is also what mkdir reports for a plain file, so the result is checked to be a folder
  // that can be written and entered.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

class PosixStateFiles final : public StateFiles {
 public:
  explicit PosixStateFiles(std::string folder) : folder_(std::move(folder)) {}

  bool ready() override { return !folder_.empty() && make_folders(folder_); }
  std::string location() override { return folder_; }

  std::unique_ptr<StateFile> open(const std::string& name, bool create) override {
    const int fd = ::open(path(name).c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    return fd < 0 ? nullptr : std::make_unique<PosixStateFile>(fd);
  }
  bool remove(const std::string& name) override { return unlink(path(name).c_str()) == 0; }
  bool rename(const std::string& from, const std::string& to) override {
    return ::rename(path(from).c_str(), path(to).c_str()) == 0;
  }
  std::vector<StateEntry> list(const std::string& prefix) override {
    std::vector<StateEntry> out;
    DIR* dir = opendir(folder_.c_str());
    if (dir == nullptr) return out;
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (!name.starts_with(prefix) || name == "." || name == "..") continue;
      struct stat st {};
      // stat follows links, and an entry removed since readdir is left out.
      if (stat(path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back({name, st.st_size});
    }
    closedir(dir);
    // readdir promises no order.
    std::sort(out.begin(), out.end(), [](const StateEntry& a, const StateEntry& b) { return a.name < b.name; });
    return out;
  }
  bool sync_folder() override {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // A file made, renamed or removed is sure to survive a crash only once its folder is synced.
    const bool ok = fsync(fd) == 0;
    ::close(fd);
    return ok;
  }
  int64_t free_bytes() override {
    struct statvfs vfs {};
    if (statvfs(folder_.c_str(), &vfs) != 0) return -1;
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  }
  std::unique_ptr<StateLock> lock(const std::string& name) override {
    const int fd = ::open(path(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    // The lock belongs to this open descriptor, so a second lock() on the same name fails at once,
    // even within this process. The file itself stays after release.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixStateLock>(fd);
  }

 private:
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  std::string folder_;
};

}  // namespace

std::string default_state_folder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/bytelore";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/bytelore";
  // Without an absolute path there is no folder, and ready() then returns false.
  return {};
}

std::unique_ptr<StateFiles> make_posix_state_files(const std::string& folder) {
  return std::make_unique<PosixStateFiles>(folder.empty() ? default_state_folder() : folder);
}

}  // namespace bl
