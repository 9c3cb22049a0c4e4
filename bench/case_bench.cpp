// Upper case of a 1 GiB text file in place, against `tr a-z A-Z < FILE > OUT` on the same
// file in the same run, both from the page cache:
//   case_bench [DIR]      (default /tmp/blcase; the files are made there and removed)
// Also times the block-by-block walk (one 320-byte read per block) for comparison, and
// checks that the file then equals tr's output. Figures only; nothing fails on time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_platform.h"
#include "viewer/global_modify.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kGiB = int64_t{1} << 30;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double run_tool(const std::string& command) {
  const auto t = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return seconds_since(t);
}

// Lines of lower-case words with some capitals and digits: nearly every block changes.
void make_text(const std::filesystem::path& p) {
  std::mt19937 rng(1);
  std::string words[512];
  for (auto& w : words)
    for (int i = 0, n = 2 + static_cast<int>(rng() % 8); i < n; ++i)
      w += static_cast<char>(rng() % 10 == 0 ? 'A' + rng() % 26 : 'a' + rng() % 26);
  std::ofstream out(p, std::ios::binary);
  std::string chunk;
  for (int64_t written = 0; written < kGiB;) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) {
      for (int i = 0; i < 12; ++i) {
        chunk += words[rng() % 512];
        chunk += i == 11 ? "\r\n" : " ";
      }
    }
    chunk.resize(static_cast<size_t>(std::min<int64_t>(chunk.size(), kGiB - written)));
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    written += static_cast<int64_t>(chunk.size());
  }
}

// Upper case of C:\name through the program's records; the time includes writing out.
double upper_case(bl::bench::BenchProgram& p, const std::string& name, int32_t piece_blocks, int64_t& changes) {
  if (!p.open(name)) return -1;
  bl::GlobalModify modify(*p.ui, p.file);
  modify.piece_blocks = piece_blocks;
  const auto t = Clock::now();
  const bl::CaseChangeResult r = modify.change_file(bl::CaseChange::upper);
  p.dos->at_key_wait();
  const double s = seconds_since(t);
  changes = r.changes;
  if (r.error != bl::DosError::none) std::fprintf(stderr, "case change failed\n");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : "/tmp/blcase";
  std::filesystem::create_directories(dir);
  const auto text = dir / "text.txt", walk = dir / "walk.txt", out = dir / "tr.txt";
  make_text(text);
  std::filesystem::copy_file(text, walk, std::filesystem::copy_options::overwrite_existing);

  bl::bench::BenchProgram p(dir.string());
  run_tool("cat '" + text.string() + "' > /dev/null");  // into the page cache
  const double tr = run_tool("tr a-z A-Z < '" + text.string() + "' > '" + out.string() + "'");
  int64_t changes = 0;
  const double pieces = upper_case(p, "TEXT.TXT", bl::GlobalModify::kPieceBlocks, changes);
  const bool same = std::system(("cmp -s '" + text.string() + "' '" + out.string() + "'").c_str()) == 0;
  run_tool("cat '" + walk.string() + "' > /dev/null");
  int64_t walk_changes = 0;
  const double blocks = upper_case(p, "WALK.TXT", 1, walk_changes);
  const bool walk_same = std::system(("cmp -s '" + walk.string() + "' '" + out.string() + "'").c_str()) == 0;

  std::printf("upper case of 1 GiB in place: %.3fs (%lld changes, %s tr's output)\n", pieces,
              static_cast<long long>(changes), same ? "equals" : "DIFFERS FROM");
  std::printf("tr a-z A-Z < FILE > OUT:      %.3fs; ratio %.2fx of tr\n", tr, pieces / tr);
  std::printf("block by block (320 bytes):   %.3fs (%lld changes, %s tr's output)\n", blocks,
              static_cast<long long>(walk_changes), walk_same ? "equals" : "DIFFERS FROM");
  std::filesystem::remove_all(dir);
  return 0;
}
