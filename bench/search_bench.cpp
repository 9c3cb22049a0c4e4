// Count, a forward search that finds nothing and replace_all on 1 GiB files from the
// page cache, each against host tools run on the same file in the same run (grep -c -F
// with the same pattern, and cat FILE > /dev/null, the cost of reading the file):
//   search_bench [DIR]      (default /tmp/blbench; the files are made there when missing)
// Figures only; nothing here fails on time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_common.h"

namespace {

using bl::bench::Clock;
using bl::bench::kGiB;
using bl::bench::seconds_since;

double run_tool(const std::string& command) {
  const auto t = Clock::now();
  if (std::system(command.c_str()) < 0) std::perror("system");
  return seconds_since(t);
}

// Lines of lower-case words: a text file in which the benchmark's pattern never occurs.
void make_text(const std::filesystem::path& p) {
  bl::bench::make_word_lines(p, "\n", [](std::mt19937& rng) { return static_cast<char>('a' + rng() % 26); });
}

void make_random(const std::filesystem::path& p) {
  std::mt19937_64 rng(2);
  std::ofstream out(p, std::ios::binary);
  std::string chunk(1 << 20, '\0');
  for (int64_t written = 0; written < kGiB; written += static_cast<int64_t>(chunk.size())) {
    for (size_t i = 0; i < chunk.size(); i += 8) {
      const uint64_t v = rng();
      std::memcpy(&chunk[i], &v, 8);
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
}

// The text file with NEEDLE at every 64 KiB.
void make_replace_file(const std::filesystem::path& from, const std::filesystem::path& p) {
  std::filesystem::copy_file(from, p, std::filesystem::copy_options::overwrite_existing);
  std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
  for (int64_t at = 1000; at + 6 < kGiB; at += 64 * 1024) {
    f.seekp(at);
    f.write("NEEDLE", 6);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : "/tmp/blbench";
  std::filesystem::create_directories(dir);
  const auto text = dir / "text.txt", random = dir / "rand.bin", rep = dir / "replace.bin";
  if (!std::filesystem::exists(text) || std::filesystem::file_size(text) < kGiB) make_text(text);
  if (!std::filesystem::exists(random) || std::filesystem::file_size(random) < kGiB) make_random(random);

  bl::bench::BenchProgram p(dir.string());
  const std::string pattern = "QZXJVKWQ";
  std::printf("%-10s %-6s %10s %10s %10s %10s %8s %8s %8s %8s\n", "file", "case", "cat", "grep -c -F", "count",
              "search", "count/g", "search/g", "count/c", "search/c");
  for (const auto& file : {text, random}) {
    const std::string cat = "cat '" + file.string() + "' > /dev/null";
    run_tool(cat);  // into the page cache
    for (const bool ignore_case : {false, true}) {
      const std::string grep = std::string("grep -c -F ") + (ignore_case ? "-i " : "") + pattern + " '" +
                               file.string() + "' > /dev/null";
      const double r = run_tool(cat);
      const double g = run_tool(grep);
      if (!p.open(file.filename().string())) return 1;
      p.settings.search_string = pattern;
      p.settings.case_sensitive = ignore_case ? 0 : 1;
      p.keyboard.push_char(' ');
      auto t = Clock::now();
      p.viewer->counter.count_occurrences();
      const double c = seconds_since(t);
      p.viewer->search.last_found = -1;
      p.keyboard.push_char(' ');
      t = Clock::now();
      p.viewer->engine.search_forward();
      const double s = seconds_since(t);
      std::printf("%-10s %-6s %9.3fs %9.3fs %9.3fs %9.3fs %7.2fx %7.2fx %7.2fx %7.2fx\n", file.filename().c_str(),
                  ignore_case ? "-i" : "exact", r, g, c, s, c / g, s / g, c / r, s / r);
    }
  }

  make_replace_file(text, rep);
  run_tool("cat '" + rep.string() + "' > /dev/null");
  const double cp = run_tool("cp '" + rep.string() + "' '" + (dir / "copy.bin").string() + "'");
  std::filesystem::remove(dir / "copy.bin");
  if (!p.open(rep.filename().string())) return 1;
  p.settings.search_string = "NEEDLE";
  p.settings.replace_string = "HAYSTK";
  p.settings.case_sensitive = 1;
  p.viewer->dialog.replace_form = true;
  p.keyboard.push_char(' ');
  const auto t = Clock::now();
  p.viewer->counter.replace_all();
  p.dos->at_key_wait();  // the cache is written out at the next key wait
  const double r = seconds_since(t);
  std::printf("replace_all, a match every 64 KiB: %.3fs; cp of the file: %.3fs; ratio %.2fx\n", r, cp, r / cp);
  std::filesystem::remove(rep);
  return 0;
}
