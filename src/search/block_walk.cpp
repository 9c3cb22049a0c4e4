#include "search/block_walk.h"

#include <algorithm>
#include <new>

#include "document/current_file.h"

namespace bl {

namespace {
constexpr int kBlock = 320;
}

BlockWalk::BlockWalk(CurrentFile& file, const PatternScanner& scanner) : file_(file), scanner_(scanner) {
  storage_ = aligned_bytes(kWindowBytes);
  if (!storage_) throw std::bad_alloc();  // as new would: a walk cannot go on without it
  buf_ = storage_.get();
}

BlockWalk::~BlockWalk() = default;

// Loads the window of blocks k, k + 1, ... that fit kWindowBytes. False at the end of the
// walk or of the file.
bool BlockWalk::load(Window& w, int64_t first, int64_t stride, int64_t k, int64_t last_block) {
  if (k > last_block) return false;
  const int64_t per_window = (kWindowBytes - kBlock) / stride + 1;
  w.first_block = k;
  w.end_block = std::min(last_block + 1, k + per_window);
  w.base = first + k * stride;
  const int64_t want = (w.end_block - 1 - k) * stride + kBlock;
  if (on_window) on_window(on_window_arg);
  int64_t got = 0;
  while (got < want) {
    const auto r = file_.read_at(w.base + got, buf_ + got, static_cast<int32_t>(want - got));
    if (!r.ok() || r.value <= 0) break;
    got += r.value;
  }
  w.end = w.base + got;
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
  each_window(0, stride, last_block, [&](const Window& w) {
    const int64_t scanned = std::min(w.end, w.end_block * stride - 1 + m) - w.base;
    for (int64_t j = w.first_block; j < w.end_block;) {
      // The block of the next occurrence, in the bytes as the earlier blocks left them.
      const int64_t i = scanner_.find(buf_, scanned, j * stride - w.base);
      if (i < 0) break;
      const int64_t hit = (w.base + i) / stride;
      const int64_t start = hit * stride;
      total += handler.handle_block(start, buf_ + (start - w.base), block_length(w, start));
      j = hit + 1;
    }
    return false;
  });
  return total;
}

}  // namespace bl
