#include "platform/host/host_files.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <random>

#include "platform/host/temporary_files.h"

namespace bl {

namespace {

constexpr int kNameTries = 100;
constexpr int kMaxLinks = 40;  // as the kernel's own limit

std::string random_suffix(std::mt19937_64& rng) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s(6, 'x');
  for (char& c : s) c = kChars[rng() % (sizeof kChars - 1)];
  return s;
}

std::string parent_folder(const std::string& host) {
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

}  // namespace

int create_temporary_file(const std::string& dir, std::string_view prefix, mode_t mode, std::string& path) {
  std::random_device seed;
  std::mt19937_64 rng((static_cast<uint64_t>(seed()) << 32) ^ static_cast<uint64_t>(getpid()));
  for (int i = 0; i < kNameTries; ++i) {
    std::string candidate = dir + (dir.ends_with('/') ? "" : "/") + std::string(prefix) + random_suffix(rng);
    // O_EXCL fails on any existing name, a link among them: nothing is followed. No
    // signal comes between the making and the registration.
    const HoldEndingSignals held;
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0) {
      (void)register_temporary_file(candidate);
      path = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

void remove_temporary_file(const std::string& path) {
  if (path.empty()) return;
  ::unlink(path.c_str());
  unregister_temporary_file(path);
}

void temporary_file_kept(const std::string& path) { unregister_temporary_file(path); }

bool link_may_be_followed(const struct stat& link) { return link.st_uid == geteuid() || link.st_uid == 0; }

std::optional<std::string> follow_owned_links(const std::string& host) {
  std::string path = host;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (!link_may_be_followed(st)) {
      errno = EACCES;
      return std::nullopt;
    }
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) return std::nullopt;
    const std::string to(target, static_cast<size_t>(n));
    path = to.starts_with('/') ? to : parent_folder(path) + "/" + to;
  }
  errno = ELOOP;
  return std::nullopt;
}

bool sync_file(int fd) {
  while (fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // A file system or device that keeps nothing to write out has nothing to lose.
    return errno == EINVAL || errno == EROFS;
  }
  return true;
}

void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);  // the rename is done; a folder that cannot be synced changes nothing of it
  ::close(fd);
}

}  // namespace bl
