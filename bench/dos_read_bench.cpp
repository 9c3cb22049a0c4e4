// Sequential 320-byte reads through a DOS handle against `cat FILE > /dev/null`.
// Usage: dos_read_bench [FILE]  (without FILE a 1 GiB file is made in the temporary
// directory and removed afterwards). Both are timed on the page cache.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/posix_dos.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool make_file(const std::string& path, int64_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<char> block(1 << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
  bool ok = true;
  for (int64_t done = 0; ok && done < size; done += static_cast<int64_t>(block.size()))
    ok = write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
  return close(fd) == 0 && ok;
}

double time_cat(const std::string& path) {
  const std::string cmd = "cat '" + path + "' > /dev/null";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cat failed\n");
  return seconds_since(start);
}

double time_dos_reads(const std::string& path, int64_t* total) {
  namespace fs = std::filesystem;
  const fs::path p = fs::absolute(path);
  bl::PosixDosConfig config;
  config.drives['C'] = p.parent_path().string();
  config.read_drive_variable = false;
  config.start_directory = p.parent_path().string();
  config.use_process_environment = false;
  auto dos = bl::make_posix_dos(config);
  const auto start = std::chrono::steady_clock::now();
  // The host name as an exact-case component; DOS aliasing is not what is timed.
  auto h = dos->open("C:\\" + p.filename().string(), bl::OpenMode::read);
  if (!h.ok()) {
    std::fprintf(stderr, "open through the DOS handle failed\n");
    return 0;
  }
  alignas(64) char page[320];
  int64_t sum = 0;
  for (;;) {
    const auto r = dos->read(h.value, page, sizeof page);
    if (!r.ok() || r.value == 0) break;
    sum += r.value;
  }
  (void)dos->close(h.value);  // read only: nothing pending to write out
  *total = sum;
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t size = int64_t{1} << 30;
  std::string path;
  bool made = false;
  if (argc > 1) {
    path = argv[1];
  } else {
    path = (std::filesystem::temp_directory_path() / "bytelore-read-bench.bin").string();
    std::printf("making %s (1 GiB)\n", path.c_str());
    if (!make_file(path, size)) {
      std::fprintf(stderr, "cannot make %s\n", path.c_str());
      return 1;
    }
    made = true;
  }
  // Best of three runs each, after one run that brings the file into the page cache;
  // the machine may be busy with other work.
  time_cat(path);
  double cat_s = 1e9, dos_s = 1e9;
  int64_t total = 0;
  for (int run = 0; run < 3; ++run) {
    cat_s = std::min(cat_s, time_cat(path));
    dos_s = std::min(dos_s, time_dos_reads(path, &total));
  }
  const double gib = static_cast<double>(total) / (1 << 30);
  std::printf("file: %s, %lld bytes\n", path.c_str(), static_cast<long long>(total));
  std::printf("cat FILE > /dev/null:          %.3f s  (%.2f GiB/s)\n", cat_s, gib / cat_s);
  std::printf("320-byte reads via Dos handle: %.3f s  (%.2f GiB/s)\n", dos_s, gib / dos_s);
  std::printf("ratio dos/cat: %.2f\n", dos_s / cat_s);
  if (made) std::filesystem::remove(path);
  return 0;
}
