#include "print/listing_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace bl {

namespace {

constexpr int32_t kReadBlock = 64 * 1024;
constexpr size_t kWriteBlock = ListingSink::kLargeWrite;
constexpr int kLinesPerReport = 64;

// Both buffers 64-byte aligned: the kernel copies misaligned buffers much more slowly.
struct alignas(64) Buffers {
  uint8_t in[kReadBlock];
  char out[kWriteBlock + ListingFormatter::kLineMax];
};

// Formats into the output buffer and hands it to the sink whenever it is nearly full.
class Output {
 public:
  Output(ListingSink& sink, char* buffer)
      : sink_(sink), start_(buffer), end_(buffer), block_(std::min(sink.write_size(), kWriteBlock)) {}

  char* room() { return end_; }
  void advance(char* end) { end_ = end; }
  [[nodiscard]] bool flush_if_full() {
    return static_cast<size_t>(end_ - start_) < block_ || flush();
  }
  [[nodiscard]] bool flush() {
    const auto n = static_cast<size_t>(end_ - start_);
    end_ = start_;
    return n == 0 || sink_.write(start_, n);
  }

 private:
  ListingSink& sink_;
  char* start_;
  char* end_;
  size_t block_;
};

// How many bytes the next read asks for: up to the end of the line that holds `last`,
// at most one block.
int32_t next_read_size(int64_t position, int64_t last) {
  const int64_t wanted = last - position;
  if (wanted >= kReadBlock) return kReadBlock;
  return static_cast<int32_t>((wanted + kListingLineBytes - 1) / kListingLineBytes * kListingLineBytes);
}

}  // namespace

ListingOutcome write_listing(Dos& dos, const ListingSource& src, const ListingHeader& header,
                             const ListingFormatter& formatter, ListingSink& sink,
                             ListingProgress& progress) {
  const ListingRead read = [&dos, handle = src.handle](int64_t offset, uint8_t* buffer, int32_t n) {
    if (const DosResult<int64_t> s = dos.seek(handle, offset, SeekFrom::start); !s.ok()) return DosResult<int32_t>(s.error);
    return dos.read(handle, buffer, n);
  };
  return write_listing(read, src, header, formatter, sink, progress);
}

ListingOutcome write_listing(const ListingRead& read, const ListingSource& src, const ListingHeader& header,
                             const ListingFormatter& formatter, ListingSink& sink,
                             ListingProgress& progress) {
  auto buffers = std::make_unique<Buffers>();
  Output out(sink, buffers->out);
  ListingOutcome outcome;

  const std::string head = formatter.header(header);
  if (!sink.write(head.data(), head.size())) {
    outcome.end = ListingEnd::write_failed;
    return outcome;
  }

  // A negative start has no bytes before offset 0 to list.
  int64_t position = std::max<int64_t>(src.first, 0);
  outcome.reached = position;
  int until_report = 1;  // the first line reports at once, so a waiting Esc is seen
  bool more = position < src.last;
  while (more && position < src.last) {
    const int32_t wanted = next_read_size(position, src.last);
    const DosResult<int32_t> got = read(position, buffers->in, wanted);
    const int32_t n = got.value > 0 ? std::min(got.value, wanted) : 0;
    if (!got.ok()) outcome.end = ListingEnd::read_failed;
    more = got.ok() && n == wanted;

    for (int32_t i = 0; i < n; i += kListingLineBytes) {
      const int bytes = std::min<int32_t>(kListingLineBytes, n - i);
      out.advance(formatter.format_line(out.room(), position, buffers->in + i, bytes));
      outcome.shown = progress_offset(position, src.last);
      position += bytes;
      if (!out.flush_if_full()) {
        outcome.end = ListingEnd::write_failed;
        return outcome;
      }
      if (--until_report == 0) {
        until_report = kLinesPerReport;
        if (progress.after_lines(outcome.shown)) {
          outcome.end = ListingEnd::cancelled;
          more = false;
          break;
        }
      }
    }
    outcome.reached = position;
  }

  // Short of the size it had at the start, and short of the range: lines were lost.
  const int64_t expected_end = std::min(src.file_size, src.last);
  if (outcome.end == ListingEnd::complete && position < expected_end) outcome.end = ListingEnd::file_shortened;

  const std::string_view trailer = formatter.trailer();
  std::memcpy(out.room(), trailer.data(), trailer.size());
  out.advance(out.room() + trailer.size());
  if (!out.flush()) outcome.end = ListingEnd::write_failed;
  return outcome;
}

}  // namespace bl
