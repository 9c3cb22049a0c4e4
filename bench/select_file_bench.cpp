// select File in a large directory: the time from the call until the first page of the
// pick list is shown and waits for a key, with a fresh Dos (no name table cached) each round.
//   select_file_bench [DIR [COUNT [short]]]   makes COUNT empty files in DIR (default
//       /tmp/blbench-select, 100000) unless they are there: names like file12345.dat,
//       which DOS sees under aliases, or with "short" 8.3 names like F0012345.DAT
// Figures only; nothing here fails on time.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_platform.h"
#include "setup/file_selector.h"
#include "document/file_operations.h"

namespace {

using Clock = std::chrono::steady_clock;

void make_files(const std::filesystem::path& dir, int count, bool short_names) {
  std::filesystem::create_directories(dir);
  for (int i = 0; i < count; ++i) {
    char short_name[16];
    std::snprintf(short_name, sizeof short_name, "F%07d.DAT", i % 10000000);
    const std::string name = (dir / (short_names ? std::string(short_name) : "file" + std::to_string(i) + ".dat")).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : "/tmp/blbench-select";
  const int count = argc > 2 ? std::stoi(argv[2]) : 100000;
  const bool short_names = argc > 3 && std::string(argv[3]) == "short";
  const auto made = Clock::now();
  make_files(dir, count, short_names);
  std::printf("%d files in %s (made in %.1f s)\n", count, dir.c_str(),
              std::chrono::duration<double>(Clock::now() - made).count());

  std::vector<double> first_page;
  for (int round = 0; round < 5; ++round) {
    bl::bench::BenchProgram p(dir.string());
    bl::ScreenBackground background;
    bl::FileOperations files(*p.ui, p.settings, p.file, p.window, background);
    bl::FileSelector selector(*p.ui, p.settings, p.file, files, p.help);
    // The first key wait with the pick list open: the page is on the screen then (the
    // message that the table is full came before it, answered at once).
    Clock::time_point shown{};
    p.keyboard.on_poll = [&] {
      if (selector.pick_window.is_open() && shown == Clock::time_point{}) shown = Clock::now();
    };
    p.settings.data_path = "C:\\";
    p.keyboard.push_char(' ');   // the message that the table is full
    p.keyboard.push_char(0x1B);  // leave the list
    const auto start = Clock::now();
    const bool chosen = selector.select_file();
    const double ms = std::chrono::duration<double, std::milli>(shown - start).count();
    first_page.push_back(ms);
    std::printf("round %d: first page after %.1f ms (%zu entries in the table, %s)\n", round + 1, ms,
                selector.entries.size(), chosen ? "chosen" : "left with Esc");
  }
  std::sort(first_page.begin(), first_page.end());
  std::printf("select File, %d entries: first page median %.1f ms, worst %.1f ms\n", count,
              first_page[first_page.size() / 2], first_page.back());
  return 0;
}
