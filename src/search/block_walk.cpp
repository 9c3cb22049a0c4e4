#include "search/block_walk.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "document/current_file.h"

namespace bl {

namespace {
constexpr int kBlock = 320;
constexpr int64_t kFilePage = 4096;
}

int64_t BlockWalk::window_bytes_at(int64_t window_bytes, int64_t largest_window, int index) {
  const int64_t first = std::max<int64_t>(window_bytes, 2 * kBlock);
  const int64_t largest = std::max(first, largest_window);
  int64_t bytes = first;
  for (int i = 0; i < index && bytes < largest; ++i) bytes = std::min(2 * bytes, largest);
  return bytes;
}

BlockWalk::BlockWalk(CurrentFile& file, const PatternScanner& scanner, int64_t window_bytes, int64_t largest_window)
    : file_(file),
      scanner_(scanner),
      window_bytes_(std::max<int64_t>(window_bytes, 2 * kBlock)),
      largest_window_(std::max(window_bytes_, largest_window)) {
  // Room for the largest window and the start of its first file page in front of it.
  storage_ = aligned_bytes(static_cast<size_t>(largest_window_ + 2 * kFilePage));
  if (!storage_) throw std::bad_alloc();  // as new would: a walk cannot go on without it
  const auto addr = reinterpret_cast<uintptr_t>(storage_.get());
  aligned_ = storage_.get() + ((kFilePage - addr % kFilePage) % kFilePage);
  buf_ = aligned_;
}

BlockWalk::~BlockWalk() = default;

// Loads the window of blocks k, k + 1, ... that fit the window: in place where the file
// can be seen so, else read into buf_. False at the end of the walk or of the file.
bool BlockWalk::load(Window& w, int64_t first, int64_t stride, int64_t k, int64_t last_block) {
  if (k > last_block) return false;
  w.base = first + k * stride;
  if (progress != nullptr && progress->at(w.base)) {
    stopped_ = true;
    stopped_at_ = w.base;
    return false;
  }
  // Views of larger windows measured no faster: a view's window is a read's.
  const int64_t bytes = window_bytes_at(window_bytes_, largest_window_, window_index_);
  if (bytes < largest_window_) ++window_index_;
  w.stride = stride;
  w.first_block = k;
  w.end_block = std::min(last_block + 1, k + (bytes - kBlock) / stride + 1);
  if (may_view_) {
    view_ = file_.view_at(w.base, w.want());
    if (view_) {
      bytes_ = view_->bytes;
      w.end = w.base + view_->size;
      return true;
    }
  }
  return read_window(w);
}

bool BlockWalk::read_window(Window& w) {
  view_.reset();
  const int64_t want = w.want();
  // Read from the start of the window's first file page into a page-aligned buffer, so
  // that the kernel copies whole aligned pages (a misaligned copy is several times slower).
  const int64_t lead = w.base % kFilePage;
  buf_ = aligned_ + lead;
  bytes_ = buf_;
  int64_t got = -lead;
  while (got < want) {
    const auto r = file_.read_at(w.base + got, buf_ + got, static_cast<int32_t>(want - got));
    if (!r.ok() || r.value <= 0) break;
    got += r.value;
  }
  w.end = w.base + std::max<int64_t>(got, 0);
  return got > 0;
}

// A view whose pages faulted holds zeros there, which a pattern may match: its result
// is replaced with that of the bytes as a read gives them now (a file cut short ends;
// a disk that fails reaches the user through the read).
template <class Scan>
auto BlockWalk::scanned(Window& w, Scan scan) {
  auto r = scan(w);
  if (view_ && !view_->intact()) {
    if (!read_window(w)) w.end = w.base;
    r = scan(w);
  }
  return r;
}

int64_t BlockWalk::Window::want() const { return (end_block - 1 - first_block) * stride + kBlock; }

int BlockWalk::block_length(const Window& w, int64_t start) const {
  return static_cast<int>(std::clamp<int64_t>(w.end - start, 0, kBlock));
}

template <class Visit>
void BlockWalk::each_window(int64_t first, int64_t stride, int64_t last_block, Visit visit) {
  Window w;
  window_index_ = 0;
  for (int64_t k = 0; load(w, first, stride, k, last_block); k = w.end_block) {
    const bool done = visit(w);
    view_.reset();
    if (done) return;
    if (w.end < w.base + w.want()) return;  // end of file
  }
}

// The union of a window's blocks is one stretch of the file, and the first match in it is
// the one the block walk finds.
int64_t BlockWalk::search(int64_t first, int64_t stride, int64_t last_block) {
  int64_t found = -1;
  each_window(first, stride, last_block, [&](Window& w) {
    const int64_t i = scanned(w, [&](const Window& v) { return scanner_.find(bytes_, v.bytes(), 0); });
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
  each_window(first, stride, last_block, [&](Window& w) {
    const auto find_from = [&](int64_t from) {
      return scanned(w, [&](const Window& v) { return scanner_.find(bytes_, v.bytes(), from); });
    };
    for (int64_t i = find_from(std::max<int64_t>(next - w.base, 0)); i >= 0; i = find_from(i + 1)) {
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
  each_window(0, stride, last_block, [&](Window& w) {
    total += scanned(w, [&](const Window& v) {
      return scanner_.count(bytes_, v.bytes(), 0, (v.end_block - v.first_block) * stride);
    });
    return false;
  });
  return total;
}

// Changes are made in buf_: a replacement always reads.
int64_t BlockWalk::replace(int64_t stride, int64_t last_block, BlockHandler& handler) {
  may_view_ = false;
  int64_t total = 0;
  const auto m = static_cast<int64_t>(scanner_.size());
  // The changed run of the window not yet written: [from, to) in buf_, with its matches.
  struct Run {
    int64_t from = 0, to = 0, matches = 0;
  } run;
  // The window as read, from its first change on: the journal's before-image of the run
  // without reading the file again.
  if (!old_) old_ = aligned_bytes(static_cast<size_t>(window_bytes_ + 2 * kFilePage));
  if (!old_) throw std::bad_alloc();
  uint8_t* const old = old_.get();
  bool copied = false;
  const auto write_run = [&](const Window& w) {
    if (run.to > run.from &&
        handler.write_back(w.base + run.from, buf_ + run.from, old + run.from, static_cast<int32_t>(run.to - run.from)))
      total += run.matches;
    run = Run{};
  };
  each_window(0, stride, last_block, [&](const Window& w) {
    const int64_t scanned_bytes = std::min(w.end, w.end_block * stride - 1 + m) - w.base;
    copied = false;
    for (int64_t j = w.first_block; j < w.end_block;) {
      // The block of the next occurrence, in the bytes as the earlier blocks left them.
      const int64_t i = scanner_.find(buf_, scanned_bytes, j * stride - w.base);
      if (i < 0) break;
      const int64_t hit = (w.base + i) / stride;
      const int64_t at = hit * stride - w.base;
      const int n = block_length(w, w.base + at);
      if (!copied) {
        std::memcpy(old + at, buf_ + at, static_cast<size_t>(w.bytes() - at));
        copied = true;
      }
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
