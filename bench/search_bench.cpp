// Count, a forward search that finds nothing and replace_all on 1 GiB files from the
// page cache, each against host tools run on the same file in the same run (grep -c -F
// with the same pattern, and cat FILE > /dev/null, the cost of reading the file):
//   search_bench [DIR [backward|replace]]  (default /tmp/blbench; the files are made there
//   when missing; backward or replace runs only those figures)
// Also the backward search (from End over a whole file, to a match near the end, over
// dense matches) and a replace with 783 k matches against the upper-case conversion.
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
#include "viewer/global_modify.h"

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

// A copy of from with word at every `every` bytes from 1000 on.
void make_marked_copy(const std::filesystem::path& from, const std::filesystem::path& p, const std::string& word,
                      int64_t every) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(p, std::ios::binary);
  std::string chunk(1 << 20, '\0');
  int64_t next = 1000;
  for (int64_t base = 0;; base += static_cast<int64_t>(chunk.size())) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto n = static_cast<int64_t>(in.gcount());
    if (n <= 0) break;
    for (; next + static_cast<int64_t>(word.size()) <= base + n; next += every)
      chunk.replace(static_cast<size_t>(next - base), word.size(), word);
    out.write(chunk.data(), n);
    if (next < base + n) next += every;  // a word across the chunk's end is left out
  }
}

// Shift+F5 with the page at End, as after the search dialog (no match yet): the time of
// the backward search and what it showed.
double backward_from_end(bl::bench::BenchProgram& p, const std::string& name, const std::string& pattern,
                         int64_t& shown) {
  if (!p.open(name)) return -1;
  p.settings.search_string = pattern;
  p.settings.case_sensitive = 1;
  p.viewer->search.last_found = -1;
  p.viewer->search.search_restart = false;
  p.file.set_page_offset(p.file.file_size() / 320 * 320);
  p.keyboard.push_char(' ');  // for a not-found message
  const auto t = Clock::now();
  const bool found = p.viewer->engine.search_backward();
  const double s = seconds_since(t);
  shown = found ? p.viewer->search.last_found : -1;
  return s;
}

double forward_from_start(bl::bench::BenchProgram& p, const std::string& name, const std::string& pattern) {
  if (!p.open(name)) return -1;
  p.settings.search_string = pattern;
  p.settings.case_sensitive = 1;
  p.keyboard.push_char(' ');
  const auto t = Clock::now();
  p.viewer->engine.search_forward();
  return seconds_since(t);
}

// Backward search: a whole file without a match against the forward search over it, a
// match in the last 64 KiB from End, and 16 MiB of text with "the" every few words.
void backward_figures(bl::bench::BenchProgram& p, const std::filesystem::path& dir,
                      const std::filesystem::path& text) {
  const std::string pattern = "QZXJVKWQ";
  int64_t shown = 0;
  const double fwd = forward_from_start(p, text.filename().string(), pattern);
  const double bwd = backward_from_end(p, text.filename().string(), pattern, shown);
  std::printf("backward, 1 GiB without a match: %.3fs; forward: %.3fs; ratio %.2fx\n", bwd, fwd, bwd / fwd);

  const auto near_end = dir / "nearend.txt";
  std::filesystem::copy_file(text, near_end, std::filesystem::copy_options::overwrite_existing);
  {
    std::fstream f(near_end, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(kGiB - 30000);
    f.write(pattern.data(), static_cast<std::streamsize>(pattern.size()));
  }
  run_tool("cat '" + near_end.string() + "' > /dev/null");
  const double near = backward_from_end(p, near_end.filename().string(), pattern, shown);
  std::printf("backward from End to a match 30000 bytes before the end of 1 GiB: %.4fs (shown at %lld)\n", near,
              static_cast<long long>(shown));
  std::filesystem::remove(near_end);

  const auto the = dir / "the16.txt";
  {
    std::ifstream in(text, std::ios::binary);
    std::string body(16 << 20, '\0');
    in.read(body.data(), static_cast<std::streamsize>(body.size()));
    std::ofstream out(the, std::ios::binary);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
  }
  make_marked_copy(the, dir / "the16m.txt", " the ", 97);
  std::filesystem::remove(the);
  const double t16 = backward_from_end(p, "the16m.txt", "the", shown);
  const double t16f = forward_from_start(p, "the16m.txt", "the");
  std::printf("16 MiB of text with \"the\" every 97 bytes (173 k matches), Shift+F5 from End: %.4fs "
              "(shown at %lld); one F5: %.6fs\n",
              t16, static_cast<long long>(shown), t16f);
  std::filesystem::remove(dir / "the16m.txt");
}

// Replace all with 783 k matches in 1 GiB against the upper-case conversion of the same
// file and sed -i on it.
void dense_replace_figures(bl::bench::BenchProgram& p, const std::filesystem::path& dir,
                           const std::filesystem::path& text) {
  const auto rep = dir / "dense.txt", up = dir / "denseup.txt", sed = dir / "densesed.txt";
  make_marked_copy(text, rep, "NEEDLE", 1371);
  std::filesystem::copy_file(rep, up, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(rep, sed, std::filesystem::copy_options::overwrite_existing);
  // Each timed run starts with nothing dirty: the copies made here are on the disk first,
  // so that a run's flush to the disk is of its own writes only.
  run_tool("sync; cat '" + rep.string() + "' > /dev/null");
  if (!p.open(rep.filename().string())) return;
  p.settings.search_string = "NEEDLE";
  p.settings.replace_string = "HAYSTK";
  p.settings.case_sensitive = 1;
  p.viewer->dialog.replace_form = true;
  p.keyboard.push_char(' ');
  auto t = Clock::now();
  p.viewer->counter.replace_all();
  p.dos->at_key_wait();
  const double r = seconds_since(t);
  p.viewer->dialog.replace_form = false;

  run_tool("sync; cat '" + up.string() + "' > /dev/null");
  double u = -1;
  if (p.open(up.filename().string())) {
    bl::GlobalModify modify(*p.ui, p.file);
    t = Clock::now();
    const bl::CaseChangeResult c = modify.change_file(bl::CaseChange::upper);
    p.dos->at_key_wait();
    u = seconds_since(t);
    (void)c;
  }
  run_tool("sync; cat '" + sed.string() + "' > /dev/null");
  const double sd = run_tool("sed -i s/NEEDLE/HAYSTK/g '" + sed.string() + "'");
  const bool same = std::system(("cmp -s '" + rep.string() + "' '" + sed.string() + "'").c_str()) == 0;
  std::printf("replace_all, 783 k matches in 1 GiB: %.3fs (%s sed's result); upper case of the same file: "
              "%.3fs (%.2fx); sed -i: %.3fs (%.3fx)\n",
              r, same ? "equals" : "DIFFERS FROM", u, r / u, sd, r / sd);
  for (const auto& f : {rep, up, sed}) std::filesystem::remove(f);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : "/tmp/blbench";
  std::filesystem::create_directories(dir);
  const auto text = dir / "text.txt", random = dir / "rand.bin", rep = dir / "replace.bin";
  if (!std::filesystem::exists(text) || std::filesystem::file_size(text) < kGiB) make_text(text);
  if (!std::filesystem::exists(random) || std::filesystem::file_size(random) < kGiB) make_random(random);

  bl::bench::BenchProgram p(dir.string());
  if (argc > 2 && std::string(argv[2]) == "backward") {
    backward_figures(p, dir, text);
    return 0;
  }
  if (argc > 2 && std::string(argv[2]) == "replace") {
    dense_replace_figures(p, dir, text);
    return 0;
  }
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
  backward_figures(p, dir, text);
  dense_replace_figures(p, dir, text);
  return 0;
}
