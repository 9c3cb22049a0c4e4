// The journal's costs on a 1 GiB file (warm cache), each beside its reference:
//   journal_bench [DIR]   insert and delete of 1 byte at 0 with the journal, against the plain
//                         in-place shift in 1 MiB blocks plus one fsync; upper case of the
//                         file with the journal, against tr a-z A-Z < f > g plus fsync of g;
//                         a 320-byte page write-back; Insert Block of 16 bytes at 0 and its
//                         undo. Bytes written to the disk per operation from /proc/self/io.
//   journal_bench DIR case  the upper case only
//   BENCH_EPOCH_MIB, BENCH_BATCH_MIB  a move's epoch and an overwrite's batch, in MiB
// Figures only; nothing here fails on time. The files are removed afterwards.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "document/change_target.h"
#include "document/journal.h"
#include "platform/host/posix_state_files.h"
#include "viewer/global_modify.h"

namespace {

using bl::bench::Clock;
using bl::bench::kGiB;
using bl::bench::seconds_since;

int64_t bytes_written() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "write_bytes:") return value;
  return -1;
}

struct Measure {
  double seconds;
  int64_t written;
};

template <class F>
Measure measure(F f) {
  const int64_t w0 = bytes_written();
  const auto t = Clock::now();
  f();
  return {seconds_since(t), bytes_written() - w0};
}

double mib(int64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

// The new file's pages are written out first, so that no measure pays for them.
void warm(const std::string& path) {
  if (const int fd = ::open(path.c_str(), O_RDONLY); fd >= 0) {
    (void)fsync(fd);
    ::close(fd);
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buf(1 << 20);
  while (in.read(buf.data(), static_cast<std::streamsize>(buf.size()))) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = std::filesystem::path(argc > 1 ? argv[1] : "/tmp") / "journal_bench";
  std::filesystem::create_directories(dir / "state");
  const std::string path = (dir / "f.txt").string();
  bl::bench::make_word_lines(path, "\n", [](std::mt19937& rng) { return static_cast<char>('a' + rng() % 26); });
  warm(path);

  bl::bench::BenchProgram p(dir.string());
  auto state = bl::make_posix_state_files((dir / "state").string());
  bl::JournalSetup setup;
  setup.state = state.get();
  setup.limits.undo_limit = bl::undo_limit(std::nullopt, state->free_bytes());
  if (const char* e = std::getenv("BENCH_EPOCH_MIB")) setup.limits.epoch_bytes = std::atoll(e) << 20;
  if (const char* e = std::getenv("BENCH_BATCH_MIB")) setup.limits.batch_bytes = std::atoll(e) << 20;
  setup.confirm_without_undo = [] { return true; };
  p.file.set_journal_setup(setup);
  if (!p.open("f.txt")) return 1;
  std::printf("undo limit %.0f MiB\n", mib(setup.limits.undo_limit));

  const bool only_case = argc > 2 && std::strcmp(argv[2], "case") == 0;
  const bool only_moves = argc > 2 && std::strcmp(argv[2], "moves") == 0;
  for (int round = 0; round < (only_case ? 0 : 2); ++round) {
    p.file.close();
    const Measure ref_ins = measure([&] { (void)bl::bench::shift_in_place(path, 1, true); });
    const Measure ref_del = measure([&] { (void)bl::bench::shift_in_place(path, -1, true); });
    if (!p.open("f.txt")) return 1;
    bool ok = true;
    const Measure ins = measure([&] { ok = p.file.insert_zeros(0, 1).result == bl::MoveResult::done && ok; });
    const Measure del = measure([&] { ok = p.file.delete_bytes(0, 1).result == bl::MoveResult::done && ok; });
    std::printf("1 GiB, 1 byte at 0: insert %.3f s, %.0f MiB written (plain shift + fsync %.3f s, %.0f MiB; "
                "ratio %.2f); delete %.3f s, %.0f MiB (plain %.3f s, %.0f MiB; ratio %.2f)%s\n",
                ins.seconds, mib(ins.written), ref_ins.seconds, mib(ref_ins.written), ins.seconds / ref_ins.seconds,
                del.seconds, mib(del.written), ref_del.seconds, mib(ref_del.written), del.seconds / ref_del.seconds,
                ok ? "" : "  FAILED");
  }

  if (only_moves) return 0;
  {
    const std::string g = (dir / "g.txt").string();
    const std::string command = "tr a-z A-Z < '" + path + "' > '" + g + "' && sync '" + g + "'";
    const Measure tr = measure([&] { (void)std::system(command.c_str()); });
    std::filesystem::remove(g);
    bl::GlobalModify modify(*p.ui, p.file);
    bool ok = false;
    const Measure up = measure([&] { ok = modify.change_file(bl::CaseChange::upper).error == bl::DosError::none; });
    std::string message;
    const Measure undo = measure([&] { ok = p.file.undo(message) && ok; });
    std::printf("upper case of 1 GiB: %.3f s, %.0f MiB written (tr + fsync %.3f s; ratio %.2f); its undo %.3f s%s\n",
                up.seconds, mib(up.written), tr.seconds, up.seconds / tr.seconds, undo.seconds, ok ? "" : "  FAILED");
  }
  if (only_case) return 0;

  {
    // "Write it" up to the page shown again: the write-back with its journal, then the page
    // read and drawn (the in-memory screen; the terminal's flush is not in it).
    double worst = 0, total = 0;
    p.viewer->page.open_window();
    for (int i = 0; i < 20; ++i) {
      p.file.set_page_offset(int64_t{320} * (1000 + 37 * i));
      p.viewer->page.draw_page();
      (void)p.file.set_page_byte(5, static_cast<uint8_t>('x' + i % 2));
      const auto t = Clock::now();
      const bool ok = p.file.write_page().outcome == bl::PageWrite::written;
      p.file.drop_page_changes();
      p.viewer->page.draw_page();
      const double s = seconds_since(t);
      worst = std::max(worst, s);
      total += s;
      if (!ok) std::printf("write-back FAILED\n");
    }
    std::printf("Write it to the page drawn again (journal and file synced): %.2f ms average, %.2f ms worst of 20\n",
                total / 20 * 1e3, worst * 1e3);
  }

  {
    bool ok = true;
    const Measure ins = measure([&] { ok = p.file.insert_zeros(0, 16).result == bl::MoveResult::done; });
    std::string message;
    const Measure undo = measure([&] { ok = p.file.undo(message) && ok; });
    std::printf("Insert Block of 16 bytes at 0 of 1 GiB: %.3f s, %.0f MiB written; its undo %.3f s, %.0f MiB%s\n",
                ins.seconds, mib(ins.written), undo.seconds, mib(undo.written), ok ? "" : "  FAILED");
  }
  int64_t folder = 0;
  for (const bl::StateEntry& e : state->list("")) folder += e.size;
  std::printf("journal folder: %.1f MiB\n", mib(folder));
  p.file.close();
  std::filesystem::remove_all(dir);
  return 0;
}
