#pragma once
#include <cstdint>
#include <memory>

#include "platform/aligned_bytes.h"
#include "search/block_scan.h"

namespace bl {

class CurrentFile;

// The 320-byte block walk of the search, count and replace, with exactly its results,
// done over large windows: blocks start at first, first + stride, ... up to the last
// block; each window holds whole blocks and is read with one call and scanned at once.
// Only a block that is to be changed goes through the block-by-block path of the caller.
class BlockWalk {
 public:
  // The block-by-block path of a replacement, for one block given its raw bytes, which
  // it changes in place. Returns the number of matches in the block.
  class BlockHandler {
   public:
    virtual ~BlockHandler() = default;
    virtual int64_t handle_block(int64_t position, uint8_t* bytes, int n) = 0;
  };

  BlockWalk(CurrentFile& file, const PatternScanner& scanner);
  ~BlockWalk();

  // The first match at or after `first` that the walk with this stride would find, or -1.
  // Blocks start at first + k * stride for k = 0 .. last_block.
  int64_t search(int64_t first, int64_t stride, int64_t last_block);
  // Every match the walk counts (blocks at k * stride, k = 0 .. last_block).
  int64_t count(int64_t stride, int64_t last_block);
  // As count, but every block with a match goes to the handler, which replaces and
  // writes it; the blocks after it see the changed bytes.
  int64_t replace(int64_t stride, int64_t last_block, BlockHandler& handler);

  // Called once per window, so that a long walk can keep the screen current.
  void (*on_window)(void*) = nullptr;
  void* on_window_arg = nullptr;

  static constexpr int64_t kWindowBytes = 256 * 1024;

 private:
  struct Window {
    int64_t base = 0;   // file offset of buf[0]
    int64_t end = 0;    // file offset behind the last byte read
    int64_t first_block = 0, end_block = 0;
    int64_t bytes() const { return end - base; }
  };
  // Reads the windows of the walk in turn and hands each to visit, until visit returns
  // true or the walk or the file ends.
  template <class Visit>
  void each_window(int64_t first, int64_t stride, int64_t last_block, Visit visit);
  bool load(Window& w, int64_t first, int64_t stride, int64_t k, int64_t last_block);
  int block_length(const Window& w, int64_t start) const;

  CurrentFile& file_;
  const PatternScanner& scanner_;
  AlignedBytes storage_;
  uint8_t* buf_ = nullptr;
};

}  // namespace bl
