#include "search/block_walk.h"

#include <algorithm>

#include "platform/dos.h"

namespace bl {

namespace {
constexpr int kBlock = 320;
}

BlockWalk::BlockWalk(Dos& dos, int16_t handle, const PatternScanner& scanner,
                     const NullExclusions& ex, BlockHandler& handler)
    : dos_(dos), handle_(handle), scanner_(scanner), ex_(ex), handler_(handler) {
  // Reads go to a buffer aligned to 64 bytes: misaligned kernel copies are slow.
  storage_.reset(new uint8_t[kWindowBytes + 64]);
  const auto addr = reinterpret_cast<uintptr_t>(storage_.get());
  buf_ = storage_.get() + ((64 - addr % 64) % 64);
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
  if (!dos_.seek(handle_, w.base, SeekFrom::start).ok()) return false;
  int64_t got = 0;
  while (got < want) {
    const auto r = dos_.read(handle_, buf_ + got, static_cast<int32_t>(want - got));
    if (!r.ok() || r.value <= 0) break;
    got += r.value;
  }
  w.end = w.base + got;
  return got > 0;
}

int BlockWalk::block_length(const Window& w, int64_t start) const {
  return static_cast<int>(std::clamp<int64_t>(w.end - start, 0, kBlock));
}

bool BlockWalk::block_is_bad(const Window& w, int64_t start) const {
  return lacks_null_substitute(buf_ + (start - w.base), block_length(w, start), ex_);
}

int64_t BlockWalk::search(int64_t first, int64_t stride, int64_t last_block) {
  Window w;
  for (int64_t k = 0; load(w, first, stride, k, last_block); k = w.end_block) {
    int64_t j = w.first_block;
    while (j < w.end_block) {
      // A run of ordinary blocks: their union is one stretch of the file, and the first
      // match in it is the one the block walk finds.
      int64_t bad = j;
      while (bad < w.end_block && !block_is_bad(w, first + bad * stride)) ++bad;
      if (bad > j) {
        const int64_t from = first + j * stride;
        const int64_t to = std::min(w.end, first + (bad - 1) * stride + kBlock);
        const int64_t i = scanner_.find(buf_, to - w.base, from - w.base);
        if (i >= 0) return w.base + i;
      }
      if (bad == w.end_block) break;
      const int64_t start = first + bad * stride;
      const int64_t i = handler_.handle_block(start, buf_ + (start - w.base), block_length(w, start));
      if (i >= 0) return start + i;
      j = bad + 1;
    }
    if (w.end < w.base + (w.end_block - 1 - w.first_block) * stride + kBlock) break;  // end of file
  }
  return -1;
}

int64_t BlockWalk::count(int64_t stride, int64_t last_block) {
  Window w;
  int64_t total = 0;
  for (int64_t k = 0; load(w, 0, stride, k, last_block); k = w.end_block) {
    int64_t j = w.first_block;
    while (j < w.end_block) {
      int64_t bad = j;
      while (bad < w.end_block && !block_is_bad(w, bad * stride)) ++bad;
      // Each occurrence belongs to the block it starts in (blocks overlap by m - 1 bytes,
      // so it also ends there), unless it runs past the end of the file.
      if (bad > j)
        total += scanner_.count(buf_, w.end - w.base, j * stride - w.base, bad * stride - w.base);
      if (bad == w.end_block) break;
      const int64_t start = bad * stride;
      total += handler_.handle_block(start, buf_ + (start - w.base), block_length(w, start));
      j = bad + 1;
    }
    if (w.end < w.base + (w.end_block - 1 - w.first_block) * stride + kBlock) break;
  }
  return total;
}

int64_t BlockWalk::replace(int64_t stride, int64_t last_block) {
  Window w;
  int64_t total = 0;
  const auto m = static_cast<int64_t>(scanner_.size());
  for (int64_t k = 0; load(w, 0, stride, k, last_block); k = w.end_block) {
    int64_t j = w.first_block;
    while (j < w.end_block) {
      // The block of the next occurrence, in the bytes as the earlier blocks left them.
      const int64_t i = scanner_.find(buf_, std::min(w.end, w.end_block * stride - 1 + m) - w.base,
                                      j * stride - w.base);
      const int64_t hit = i >= 0 ? (w.base + i) / stride : w.end_block;
      int64_t next = j;
      while (next < hit && !block_is_bad(w, next * stride)) ++next;
      if (next == w.end_block) break;
      const int64_t start = next * stride;
      total += handler_.handle_block(start, buf_ + (start - w.base), block_length(w, start));
      j = next + 1;
    }
    if (w.end < w.base + (w.end_block - 1 - w.first_block) * stride + kBlock) break;
  }
  return total;
}

}  // namespace bl
