#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/dos.h"
#include "print/print_listing.h"

namespace bl {

// Where a listing goes: a printer, a port, a disk file, standard output.
class ListingSink {
 public:
  virtual ~ListingSink() = default;
  // Writes all n bytes; false when they could not all be written.
  [[nodiscard]] virtual bool write(const char* data, size_t n) = 0;
  // How much to gather before a write: large for files, small for a printer, so that a
  // slow device never holds the listing (and its Esc check) in one long write.
  virtual size_t write_size() const { return kLargeWrite; }

  static constexpr size_t kLargeWrite = 256 * 1024;
  static constexpr size_t kDeviceWrite = 2 * 1024;
};

// Told how far the listing is while it runs: after its first line and then every few
// dozen lines, never per line, so that looking at the clock stays cheap.
class ListingProgress {
 public:
  virtual ~ListingProgress() = default;
  // `shown` is the offset the progress box shows now. True cancels the listing behind
  // the line just written.
  virtual bool after_lines(int64_t shown) = 0;
};

enum class ListingEnd {
  complete,        // every line of the range, up to the end of the file
  cancelled,       // the user stopped it; the form feed is still written
  file_shortened,  // the file ended before the size it had at the start
  read_failed,
  write_failed,    // nothing more was written, not even the form feed
};

struct ListingOutcome {
  ListingEnd end = ListingEnd::complete;
  int64_t shown = -1;    // the progress offset of the last line written; -1: no line
  int64_t reached = 0;   // the file offset behind the last byte listed
};

// The range and the file a listing is made of.
struct ListingSource {
  int16_t handle = 0;
  int64_t file_size = 0;  // the size when the listing starts
  int64_t first = 0;      // a multiple of 16
  int64_t last = 0;       // lines are listed while their first byte lies before it
};

// Reads up to n bytes at offset of the file listed; fewer only at its end.
using ListingRead = std::function<DosResult<int32_t>(int64_t offset, uint8_t* buffer, int32_t n)>;

// Writes the header, the lines of the range read in large blocks, and the form feed.
// Constant memory whatever the file's size. source.handle is not used.
[[nodiscard]] ListingOutcome write_listing(const ListingRead& read, const ListingSource& source,
                                           const ListingHeader& header,
                                           const ListingFormatter& formatter, ListingSink& sink,
                                           ListingProgress& progress);
// The same, read from source.handle.
[[nodiscard]] ListingOutcome write_listing(Dos& dos, const ListingSource& source,
                                           const ListingHeader& header,
                                           const ListingFormatter& formatter, ListingSink& sink,
                                           ListingProgress& progress);

// The smaller of the line's last offset and `last`: what the progress box shows.
inline int64_t progress_offset(int64_t line_offset, int64_t last) {
  return line_offset + (kListingLineBytes - 1) < last ? line_offset + (kListingLineBytes - 1) : last;
}

}  // namespace bl
