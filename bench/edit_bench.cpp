// Edit mode and the block moves:
//   edit_bench [DIR]             insert and delete of 1 byte at offset 0 of a 1 GiB file in
//                                DIR, against a plain in-place shift in 1 MiB blocks; the
//                                time per edit-mode key and the cells one typed digit changes
//   edit_bench rss DIR NAME      edit NAME (pages, a changed byte written back, Ins and Del
//                                of one byte near the end), then print the peak RSS
// Figures only; nothing here fails on time. The 1 GiB file is removed afterwards.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"
#include "document/block_move.h"
#include "platform/aligned_bytes.h"

namespace {

using bl::bench::Clock;
using bl::bench::seconds_since;

// The screen of each key wait as the key was read: the last poll before each read.
struct WaitSpy : bl::MousePoller {
  std::vector<bl::VideoMemory>* screens = nullptr;
  const bl::VideoMemory* video = nullptr;
  int* reads = nullptr;
  int first = -1;
  bool poll_mouse(bool, bl::KeyEvent&) override {
    if (first < 0) first = *reads;
    const auto k = static_cast<size_t>(*reads - first);
    if (screens->size() <= k) screens->resize(k + 1);
    (*screens)[k] = *video;
    return false;
  }
};

// For comparison: the 320-byte walks exactly as written, through the handle's cache.
double literal_walk(bl::Dos& dos, int16_t h, int64_t size, bool insert) {
  alignas(64) uint8_t block[320];
  const auto t = Clock::now();
  if (insert) {
    (void)dos.set_size(h, size + 1);
    for (int64_t src = size - 320, n = 320; n == 320; src -= 320) {
      if (0 > src) {
        n = src + 320;
        src = 0;
      }
      if (n > 0) {
        (void)dos.seek(h, src, bl::SeekFrom::start);
        (void)dos.read(h, block, static_cast<int32_t>(n));
        (void)dos.seek(h, src + 1, bl::SeekFrom::start);
        (void)dos.write(h, block, static_cast<int32_t>(n));
      }
    }
    block[0] = 0;
    (void)dos.seek(h, 0, bl::SeekFrom::start);
    (void)dos.write(h, block, 1);
  } else {
    for (int64_t s = 0;; s += 320) {
      (void)dos.seek(h, s + 1, bl::SeekFrom::start);
      const int32_t n = dos.read(h, block, 320).value;
      (void)dos.seek(h, s, bl::SeekFrom::start);
      (void)dos.write(h, block, n);
      if (n < 320) break;
    }
    (void)dos.set_size(h, size - 1);
  }
  dos.at_key_wait();
  return seconds_since(t);
}

void make_file(const std::filesystem::path& path, int64_t size) {
  std::mt19937 rng(3);
  std::vector<char> block(1 << 20);
  for (char& c : block) c = static_cast<char>(rng());
  FILE* f = std::fopen(path.c_str(), "wb");
  for (int64_t done = 0; done < size; done += static_cast<int64_t>(block.size()))
    std::fwrite(block.data(), 1, block.size(), f);
  std::fclose(f);
}

void block_moves(const std::filesystem::path& dir) {
  using bl::bench::kGiB;
  const std::filesystem::path path = dir / "move.bin";
  make_file(path, kGiB);
  bl::bench::BenchProgram p(dir.string());
  // Warm the page cache so both sides see the same file state.
  bl::bench::shift_in_place(path.string(), 1);
  bl::bench::shift_in_place(path.string(), -1);
  for (int round = 0; round < 2; ++round) {
    auto t = Clock::now();
    const bool ref_ok = bl::bench::shift_in_place(path.string(), 1);
    const double ref_insert = seconds_since(t);
    t = Clock::now();
    const bool ref_ok2 = bl::bench::shift_in_place(path.string(), -1);
    const double ref_delete = seconds_since(t);

    if (!p.open("move.bin")) return;
    t = Clock::now();
    bl::MoveResult r1 = p.file.insert_zeros(0, 1).result;
    p.dos->at_key_wait();
    const double ins = seconds_since(t);
    t = Clock::now();
    bl::MoveResult r2 = p.file.delete_bytes(0, 1).result;
    p.dos->at_key_wait();
    const double del = seconds_since(t);
    std::printf("1 GiB, 1 byte at 0: insert %.3f s (in-place shift %.3f s, ratio %.2f), "
                "delete %.3f s (in-place shift %.3f s, ratio %.2f)%s\n",
                ins, ref_insert, ins / ref_insert, del, ref_delete, del / ref_delete,
                ref_ok && ref_ok2 && r1 == bl::MoveResult::done && r2 == bl::MoveResult::done ? "" : "  FAILED");
  }
  if (p.open("move.bin")) {
    p.file.close();  // the literal walks use a handle of their own
    const auto h = p.dos->open("C:\\MOVE.BIN", bl::OpenMode::read_write);
    if (!h.ok()) return;
    const int64_t size = p.dos->seek(h.value, 0, bl::SeekFrom::end).value;
    const double ins = literal_walk(*p.dos, h.value, size, true);
    const double del = literal_walk(*p.dos, h.value, size + 1, false);
    (void)p.dos->close(h.value);
    std::printf("the same as literal 320-byte walks through the handle cache: insert %.3f s, delete %.3f s\n",
                ins, del);
  }
  std::filesystem::remove(path);
}

void key_latency(const std::filesystem::path& dir) {
  {
    std::mt19937 rng(9);
    std::string data(1 << 20, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    FILE* f = std::fopen((dir / "edit.bin").c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  bl::bench::BenchProgram p(dir.string());
  if (!p.open("edit.bin")) return;
  p.settings.hex_entry = 1;
  struct Run {
    const char* name;
    bool digits;
    int16_t scan;
  } runs[] = {{"digit", true, 0}, {"Right", false, bl::scan::Right}, {"Down", false, bl::scan::Down},
              {"PgDn", false, bl::scan::PgDn}};
  for (const Run& r : runs) {
    // Digits stay inside the first page (300 bytes), so no page question comes between.
    const int keys = r.digits ? 600 : 2000;
    p.file.set_page_offset(0);
    for (int i = 0; i < keys; ++i) {
      if (r.digits)
        p.keyboard.push_char("0123456789ABCDEF"[i % 16]);
      else
        p.keyboard.push_scan(r.scan);
    }
    p.keyboard.push_scan(bl::scan::F10);
    if (r.digits) p.keyboard.push_char('I');  // the changed page: ignore the changes
    const auto t = Clock::now();
    p.viewer->edit_mode();
    std::printf("%-6s %8.2f us per key (in-memory console, real file)\n", r.name,
                seconds_since(t) * 1e6 / keys);
  }

  // Cells that differ between the waits before and after each typed digit, over the
  // first 32 digits of the page (high digits stay on the byte, low ones move the cursor).
  std::vector<bl::VideoMemory> screens;
  WaitSpy spy;
  spy.screens = &screens;
  spy.video = &p.ui->video;
  spy.reads = &p.keyboard.reads;
  p.ui->keys.set_mouse(&spy);
  p.file.set_page_offset(0);
  constexpr int kDigits = 32;
  for (int i = 0; i < kDigits; ++i) p.keyboard.push_char("0123456789ABCDEF"[(i * 7 + 3) % 16]);
  p.keyboard.push_scan(bl::scan::F10);
  p.keyboard.push_char('I');
  p.viewer->edit_mode();
  int most[2] = {0, 0}, total[2] = {0, 0};
  for (size_t k = 1; k < screens.size() && k <= kDigits; ++k) {
    int cells = 0;
    for (size_t i = 0; i < screens[k].cells.size(); ++i) cells += screens[k - 1].cells[i] == screens[k].cells[i] ? 0 : 1;
    const int low = (k % 2 == 0) ? 1 : 0;  // digit k was the byte's low half
    most[low] = std::max(most[low], cells);
    total[low] += cells;
  }
  std::printf("cells changed per typed digit: high half %.1f on average (at most %d), low half %.1f "
              "(at most %d, the cursor moves on)\n",
              total[0] / (kDigits / 2.0), most[0], total[1] / (kDigits / 2.0), most[1]);
  std::filesystem::remove(dir / "edit.bin");
}

int rss_mode(const std::string& dir, const std::string& name) {
  return bl::bench::report_peak_rss(dir, name, [](bl::bench::BenchProgram& p) {
    p.settings.hex_entry = 1;
    for (int i = 0; i < 50; ++i) p.keyboard.push_scan(bl::scan::PgDn);
    p.keyboard.push_text("4142");
    p.keyboard.push_scan(bl::scan::CtrlEnd);
    p.keyboard.push_char('W');  // write the changed page back
    p.keyboard.push_scan(bl::scan::Ins);
    p.keyboard.push_char('\r');
    p.keyboard.push_scan(bl::scan::Del);
    p.keyboard.push_char('\r');
    p.keyboard.push_scan(bl::scan::F10);
    p.viewer->edit_mode();
    p.dos->at_key_wait();
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "rss") return rss_mode(argv[2], argv[3]);
  const std::filesystem::path dir = argc > 1 ? argv[1] : "/tmp/blbench-edit";
  std::filesystem::create_directories(dir);
  block_moves(dir);
  key_latency(dir);
  return 0;
}
