#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/aligned_bytes.h"
#include "platform/dos.h"
#include "search/block_scan.h"
#include "search/walk_progress.h"

namespace bl {

class CurrentFile;

// The 320-byte block walk of the search, count and replace, with exactly its results,
// done over large windows: blocks start at first, first + stride, ... up to the last
// block; each window holds whole blocks and is read with one call and scanned at once.
// Only a block that is to be changed goes through the block-by-block path of the caller.
class BlockWalk {
 public:
  // The block-by-block path of a replacement, for one block given its raw bytes, which
  // it changes in place (changed: some byte was replaced). Returns the number of matches
  // in the block. The changed bytes go back through write_back, in large runs, with the
  // bytes the run held before (as read): false when they could not be written, and their
  // matches do not count as replaced.
  class BlockHandler {
   public:
    virtual ~BlockHandler() = default;
    virtual int64_t replace_block(uint8_t* bytes, int n, bool& changed) = 0;
    virtual bool write_back(int64_t position, const uint8_t* bytes, const uint8_t* old_bytes, int32_t n) = 0;
  };

  // Windows start at window_bytes and double, one after another, up to largest_window:
  // a search that ends early reads little, a long walk reads in large calls (fewer and
  // larger reads copy from the page cache markedly faster).
  BlockWalk(CurrentFile& file, const PatternScanner& scanner, int64_t window_bytes = kWindowBytes,
            int64_t largest_window = kLargestWindowBytes);
  ~BlockWalk();

  // The first match at or after `first` that the walk with this stride would find, or -1.
  // Blocks start at first + k * stride for k = 0 .. last_block.
  int64_t search(int64_t first, int64_t stride, int64_t last_block);
  // Every match at or after `first` in turn, overlapping ones included, as repeated
  // searches each from behind the one before would find them, until visit returns true
  // or the file ends. Returns the number visited.
  int64_t each_match(int64_t first, int64_t stride, int64_t last_block,
                     const std::function<bool(int64_t)>& visit);
  // Every match the walk counts (blocks at k * stride, k = 0 .. last_block).
  int64_t count(int64_t stride, int64_t last_block);
  // As count, but every block with a match goes to the handler, which replaces in it;
  // the blocks after it see the changed bytes. Changed blocks are written back before
  // the next window is read, runs of them near each other in one write.
  int64_t replace(int64_t stride, int64_t last_block, BlockHandler& handler);

  // Told the offset of every window before it is read; the walk ends there when it
  // says the user stopped it.
  WalkProgress* progress = nullptr;
  bool stopped() const { return stopped_; }
  // Where a stopped walk ended: it looked at no byte from here on.
  int64_t stopped_at() const { return stopped_at_; }

  static constexpr int64_t kWindowBytes = 256 * 1024;
  static constexpr int64_t kLargestWindowBytes = 2 * 1024 * 1024;
  // A replacement's window: a dense one writes it back as one run, which the journal
  // writes to the file from the window itself (half its batch or more) instead of
  // holding a copy.
  static constexpr int64_t kReplaceWindowBytes = 16 * 1024 * 1024 - 2 * 4096;
  // The bytes of the window with this index (0 for the first) of a walk.
  static int64_t window_bytes_at(int64_t window_bytes, int64_t largest_window, int index);
  // Changed blocks at most this far apart are written back together, the unchanged
  // bytes between them included.
  static constexpr int64_t kMergeGap = 16 * 1024;

 private:
  struct Window {
    int64_t base = 0;   // file offset of buf[0]
    int64_t end = 0;    // file offset behind the last byte read
    int64_t first_block = 0, end_block = 0;
    int64_t stride = 0;
    int64_t bytes() const { return end - base; }
    int64_t want() const;  // bytes of its blocks
  };
  // Reads the windows of the walk in turn and hands each to visit, until visit returns
  // true or the walk or the file ends.
  template <class Visit>
  void each_window(int64_t first, int64_t stride, int64_t last_block, Visit visit);
  bool load(Window& w, int64_t first, int64_t stride, int64_t k, int64_t last_block);
  // Reads the window's bytes into buf_.
  bool read_window(Window& w);
  // scan(w) of the window's bytes_, again on the bytes read afresh when the view of the
  // window no longer stood for the file by the end of the scan.
  template <class Scan>
  auto scanned(Window& w, Scan scan);
  int block_length(const Window& w, int64_t start) const;

  CurrentFile& file_;
  const PatternScanner& scanner_;
  int64_t window_bytes_;
  int64_t largest_window_;
  int window_index_ = 0;  // of the next window load reads
  bool stopped_ = false;
  int64_t stopped_at_ = -1;
  AlignedBytes storage_;
  uint8_t* aligned_ = nullptr;  // the page-aligned start of storage_
  uint8_t* buf_ = nullptr;      // the window's first byte, inside aligned_
  // A search or count sees the window in place where it can: no copy of the file's bytes.
  bool may_view_ = true;
  std::unique_ptr<FileView> view_;
  const uint8_t* bytes_ = nullptr;  // the window's first byte: in view_, or buf_
  AlignedBytes old_;            // a replace: the window as read, from its first change on
};

}  // namespace bl
