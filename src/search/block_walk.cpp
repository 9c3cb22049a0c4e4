#include "search/block_walk.h"

#include <algorithm>
#include <new>

#include "document/current_file.h"

namespace bl {

namespace {
constexpr int kBlock = 320;
constexpr int64_t kFilePage = 4096;
}

BlockWalk::BlockWalk(CurrentFile& file, const PatternScanner& scanner, int64_t window_bytes)
    : file_(file), scanner_(scanner), window_bytes_(std::max<int64_t>(window_bytes, 2 * kBlock)) {
  // Room for a window and the start of its first file page in front of it.
  storage_ = aligned_bytes(static_cast<size_t>(window_bytes_ + 2 * kFilePage));
  if (!storage_) throw std::bad_alloc();  // as new would: a walk cannot go on without it
  const auto addr = reinterpret_cast<uintptr_t>(storage_.get());
  aligned_ = storage_.get() + ((kFilePage - addr % kFilePage) % kFilePage);
  buf_ = aligned_;
}

BlockWalk::~BlockWalk() = default;

// Loads the window of blocks k, k + 1, ... that fit the window. False at the end of the
// walk or of the file.
bool BlockWalk::load(Window& w, int64_t first, int64_t stride, int64_t k, int64_t last_block) {
  if (k > last_block) return false;
  const int64_t per_window = (window_bytes_ - kBlock) / stride + 1;
  w.first_block = k;
  w.end_block = std::min(last_block + 1, k + per_window);
  w.base = first + k * stride;
  const int64_t want = (w.end_block - 1 - k) * stride + kBlock;
  if (progress != nullptr && progress->at(w.base)) {
    stopped_ = true;
    stopped_at_ = w.base;
    return false;
  }
  // Read from the start of the window's first file page into a page-aligned buffer, so
  // that the kernel copies whole aligned pages (a misaligned copy is several times slower).
  const int64_t lead = w.base % kFilePage;
  buf_ = aligned_ + lead;
  int64_t got = -lead;
  while (got < want) {
    const auto r = file_.read_at(w.base + got, buf_ + got, static_cast<int32_t>(want - got));
    if (!r.ok() || r.value <= 0) break;
    got += r.value;
  }
  w.end = w.base + std::max<int64_t>(got, 0);
  return got > 0;
}

int BlockWalk::block_length(const Window& w, int64_t start) const {
  return static_cast<int>(std::clamp<int64_t>(w.end - start, 0, kBlock));
}

template <class Visit>
void BlockWalk::each_window(int64_t first, int64_t stride, int64_t last_block, Visit visit) {
  Window w;
  for (int64_t k = 0; load(w, first, stride, k, last_block); k = w.end_block) {
    if (visit(w)) return;
    if (w.end < w.base + (w.end_block - 1 - w.first_block) * stride + kBlock) return;  // end of file
  }
}

// The union of a window's blocks is one stretch of the file, and the first match in it is
// the one the block walk finds.
int64_t BlockWalk::search(int64_t first, int64_t stride, int64_t last_block) {
  int64_t found = -1;
  each_window(first, stride, last_block, [&](const Window& w) {
    const int64_t i = scanner_.find(buf_, w.bytes(), 0);
    if (i >= 0) found = w.base + i;
    return i >= 0;
  });
  return found;
}

// Windows overlap by the pattern's length, so an occurrence found again at the start of
// the next window is skipped by its offset.
int64_t BlockWalk::each_match(int64_t first, int64_t stride, int64_t last_block,
                              const std::function<bool(int64_t)>& visit) {
  int64_t next = first, visited = 0;
  each_window(first, stride, last_block, [&](const Window& w) {
    for (int64_t i = scanner_.find(buf_, w.bytes(), std::max<int64_t>(next - w.base, 0)); i >= 0;
         i = scanner_.find(buf_, w.bytes(), i + 1)) {
      next = w.base + i + 1;
      ++visited;
      if (visit(w.base + i)) return true;
    }
    return false;
  });
  return visited;
}

// Each occurrence belongs to the block it starts in (blocks overlap by m - 1 bytes, so it
// also ends there), unless it runs past the end of the file.
int64_t BlockWalk::count(int64_t stride, int64_t last_block) {
  int64_t total = 0;
  each_window(0, stride, last_block, [&](const Window& w) {
    total += scanner_.count(buf_, w.bytes(), 0, (w.end_block - w.first_block) * stride);
    return false;
  });
  return total;
}

int64_t BlockWalk::replace(int64_t stride, int64_t last_block, BlockHandler& handler) {
  int64_t total = 0;
  const auto m = static_cast<int64_t>(scanner_.size());
  // The changed run of the window not yet written: [from, to) in buf_, with its matches.
  struct Run {
    int64_t from = 0, to = 0, matches = 0;
  } run;
  const auto write_run = [&](const Window& w) {
    if (run.to > run.from && handler.write_back(w.base + run.from, buf_ + run.from, static_cast<int32_t>(run.to - run.from)))
      total += run.matches;
    run = Run{};
  };
  each_window(0, stride, last_block, [&](const Window& w) {
    const int64_t scanned = std::min(w.end, w.end_block * stride - 1 + m) - w.base;
    for (int64_t j = w.first_block; j < w.end_block;) {
      // The block of the next occurrence, in the bytes as the earlier blocks left them.
      const int64_t i = scanner_.find(buf_, scanned, j * stride - w.base);
      if (i < 0) break;
      const int64_t hit = (w.base + i) / stride;
      const int64_t at = hit * stride - w.base;
      const int n = block_length(w, w.base + at);
      bool changed = false;
      const int64_t matches = handler.replace_block(buf_ + at, n, changed);
      if (!changed) {
        total += matches;
      } else {
        if (run.to > run.from && at - run.to > kMergeGap) write_run(w);
        if (run.to <= run.from) run.from = at;
        run.to = std::max(run.to, at + n);
        run.matches += matches;
      }
      j = hit + 1;
    }
    // Written before the next window reads the bytes they share.
    write_run(w);
    return false;
  });
  return total;
}

}  // namespace bl
