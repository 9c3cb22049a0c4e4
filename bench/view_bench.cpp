// View mode per key, the cells one PgDn changes, and the peak RSS of viewing a file:
//   view_bench [DIR]          time per key on a 1 MiB file of random bytes (made in DIR)
//   view_bench rss FILE_DIR NAME   view NAME (PgDn, End, F6), then print the peak RSS
// Figures only; nothing here fails on time.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_common.h"

namespace {

using bl::bench::Clock;

struct WaitSpy : bl::MousePoller {
  std::vector<bl::VideoMemory>* screens = nullptr;
  const bl::VideoMemory* video = nullptr;
  bool poll_mouse(bool, bl::KeyEvent&) override {
    if (screens && (screens->empty() || !(screens->back().cells == video->cells))) screens->push_back(*video);
    return false;
  }
};

int rss_mode(const std::string& dir, const std::string& name) {
  return bl::bench::report_peak_rss(dir, name, [](bl::bench::BenchProgram& p) {
    p.settings.search_string = "QZXJVKWQ";
    for (int i = 0; i < 100; ++i) p.keyboard.push_scan(bl::scan::PgDn);
    p.keyboard.push_scan(bl::scan::End);
    p.keyboard.push_scan(bl::scan::F5);
    p.keyboard.push_char(' ');
    p.keyboard.push_char(0x1B);
    p.viewer->view_mode();
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "rss") return rss_mode(argv[2], argv[3]);
  const std::filesystem::path dir = argc > 1 ? argv[1] : "/tmp/blbench";
  std::filesystem::create_directories(dir);
  {
    std::mt19937 rng(9);
    std::string data(1 << 20, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    std::ofstream(dir / "view.bin", std::ios::binary) << data;
  }
  bl::bench::BenchProgram p(dir.string());
  if (!p.open("view.bin")) return 1;

  struct Run {
    const char* name;
    int16_t scan;
  } runs[] = {{"PgDn", bl::scan::PgDn}, {"PgUp", bl::scan::PgUp}, {"Down", bl::scan::Down}, {"Up", bl::scan::Up}};
  constexpr int kKeys = 2000;
  for (const Run& r : runs) {
    for (int i = 0; i < kKeys; ++i) p.keyboard.push_scan(r.scan);
    p.keyboard.push_char(0x1B);
    const auto t = Clock::now();
    p.viewer->view_mode();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t).count() / kKeys;
    std::printf("%-5s %8.2f us per key (in-memory console, real file)\n", r.name, us);
  }

  // Cells that differ between the screens before and after one PgDn over random bytes:
  // all a console back end that sends only changes has to send.
  std::vector<bl::VideoMemory> screens;
  WaitSpy spy;
  spy.screens = &screens;
  spy.video = &p.ui->video;
  p.ui->keys.set_mouse(&spy);
  p.file.set_page_offset(0);
  p.keyboard.push_scan(bl::scan::PgDn);
  p.keyboard.push_char(0x1B);
  p.viewer->view_mode();
  if (screens.size() >= 2) {
    const auto& a = screens[screens.size() - 2];
    const auto& b = screens.back();
    int cells = 0, utf8 = 0;
    for (size_t i = 0; i < a.cells.size(); ++i)
      if (!(a.cells[i] == b.cells[i])) {
        ++cells;
        const uint8_t c = b.cells[i].ch;
        utf8 += c < 0x80 && c >= 0x20 && c != 0x7F ? 1 : (c < 0x20 || c == 0x7F || c >= 0xB0 ? 3 : 2);
      }
    std::printf("one PgDn: %d cells changed, %d bytes of UTF-8 glyphs for them\n", cells, utf8);
  }
  return 0;
}
