#include "document/block_move.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/aligned_bytes.h"
#include "platform/dos.h"

namespace bl {

namespace {

// One piece of a move: large enough that the system calls cost little beside the
// copying, small enough to be the same constant memory for every file.
constexpr int32_t kPieceBytes = 256 * 1024;

AlignedBytes piece_buffer() { return aligned_bytes(kPieceBytes); }

bool read_at(Dos& dos, int16_t handle, int64_t at, uint8_t* buf, int32_t n) {
  if (!dos.seek(handle, at, SeekFrom::start).ok()) return false;
  const DosResult<int32_t> r = dos.read(handle, buf, n);
  return r.ok() && r.value == n;
}

bool write_at(Dos& dos, int16_t handle, int64_t at, const uint8_t* buf, int32_t n) {
  if (!dos.seek(handle, at, SeekFrom::start).ok()) return false;
  const DosResult<int32_t> r = dos.write(handle, buf, n);
  return r.ok() && r.value == n;
}

}  // namespace

MoveResult delete_bytes(Dos& dos, int16_t handle, int64_t position, int64_t length, int64_t size) {
  const AlignedBytes buf = piece_buffer();
  if (!buf) return MoveResult::failed;
  // From the front to the end: each piece is read from behind the gap before anything
  // is written over it.
  for (int64_t s = position; s + length < size;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(kPieceBytes, size - length - s));
    if (!read_at(dos, handle, s + length, buf.get(), n)) return MoveResult::failed;
    if (!write_at(dos, handle, s, buf.get(), n)) return MoveResult::failed;
    s += n;
  }
  return dos.set_size(handle, size - length) == DosError::none ? MoveResult::done : MoveResult::failed;
}

MoveResult insert_bytes(Dos& dos, int16_t handle, int64_t position, int64_t length, int64_t size) {
  if (length > std::numeric_limits<int64_t>::max() - size) return MoveResult::cannot_grow;
  const AlignedBytes buf = piece_buffer();
  if (!buf) return MoveResult::failed;
  // The new end holds zeros; the moves below only ever write inside the file's new size.
  if (dos.set_size(handle, size + length) != DosError::none) return MoveResult::cannot_grow;

  // From the end towards position: each piece is read before the piece above it lands on it.
  for (int64_t end = size; end > position;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(kPieceBytes, end - position));
    const int64_t src = end - n;
    if (!read_at(dos, handle, src, buf.get(), n)) return MoveResult::failed;
    if (!write_at(dos, handle, src + length, buf.get(), n)) return MoveResult::failed;
    end = src;
  }

  // The gap. Its part behind the old end is still the zeros the size change added, so
  // only the part in front of the old end is written.
  const int64_t stop = std::min(position + length, size);
  std::memset(buf.get(), 0, static_cast<size_t>(std::min<int64_t>(kPieceBytes, stop - position)));
  for (int64_t z = position; z < stop;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(kPieceBytes, stop - z));
    if (!write_at(dos, handle, z, buf.get(), n)) return MoveResult::failed;
    z += n;
  }
  return MoveResult::done;
}

}  // namespace bl
