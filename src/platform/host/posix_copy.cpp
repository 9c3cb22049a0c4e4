#include "platform/host/posix_copy.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/end_request.h"
#include "platform/host/posix_dir_cache.h"
#include "platform/host/posix_dos_names.h"
#include "platform/host/host_files.h"
#include "platform/host/host_write_all.h"

namespace bl {

namespace {

std::vector<std::string_view> split_blanks(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A DOS path operand: name characters, dots, backslashes and one drive colon. Nothing a
// command line could read as a further command, option or redirection.
bool is_path_operand(std::string_view p) {
  if (p.empty()) return false;
  for (size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == ':' && i == 1) continue;
    if (c == '\\' || c == '.') continue;
    if (!is_dos_name_char(c)) return false;
  }
  return true;
}

// A backup is no change to the user's file: a signal that asks the program to end
// stops the copy at once, and the half-made copy is removed.
bool copy_contents(int in, int out) {
  std::vector<char> buf(1 << 20);
  for (;;) {
    if (EndRequest::pending()) return false;
    const ssize_t r = ::read(in, buf.data(), buf.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) return true;
    if (!write_all(out, buf.data(), static_cast<size_t>(r))) return false;
  }
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<CopyCommand> parse_copy_command(std::string_view line) {
  const auto words = split_blanks(line);
  if (words.size() != 3 && words.size() != 4) return std::nullopt;
  if (upper_ascii(words[0]) != "COPY") return std::nullopt;
  if (words.size() == 4 && upper_ascii(words[3]) != ">NUL") return std::nullopt;
  if (!is_path_operand(words[1]) || !is_path_operand(words[2])) return std::nullopt;
  return CopyCommand{std::string(words[1]), std::string(words[2])};
}

int copy_host_file(const std::string& source, const std::string& target) {
  if (source == target) return 1;
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (in < 0) return 1;
  struct stat src {};
  struct stat dst {};
  if (fstat(in, &src) != 0 || !S_ISREG(src.st_mode) ||
      (stat(target.c_str(), &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)) {
    close(in);
    return 1;
  }
  // DOS copy refuses to overwrite a read-only file.
  if (stat(target.c_str(), &dst) == 0 && !user_may_write(dst)) {
    close(in);
    return 1;
  }
  std::string temp;
  const int out = create_temporary_file(directory_of(target), ".bytelore-copy-", 0600, temp);
  if (out < 0) {
    close(in);
    return 1;
  }
  bool ok = copy_contents(in, out);
  ok = ok && fchmod(out, src.st_mode & 0777) == 0;  // no set-id or sticky bits, as cp without -p
  const timespec times[2] = {src.st_atim, src.st_mtim};
  ok = ok && futimens(out, times) == 0;
  // On the disk before it takes the backup's name: a power cut leaves the old backup or
  // the whole new one.
  ok = ok && sync_file(out);
  ok = close(out) == 0 && ok;
  close(in);
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (ok) temporary_file_kept(temp);
  if (!ok) remove_temporary_file(temp);
  if (ok) sync_directory(directory_of(target));
  return ok ? 0 : 1;
}

}  // namespace bl
