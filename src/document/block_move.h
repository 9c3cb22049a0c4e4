#pragma once
#include <cstdint>

namespace bl {

class Dos;

enum class MoveResult {
  done,
  cannot_grow,  // the file could not be lengthened: nothing was moved
  failed,       // a seek, read, write or size change failed part-way
  declined,     // it could not have been undone, and the user chose not to make it
  refused,      // the change could not begin (read-only, replaced, no room): nothing moved
};

// The block moves of Delete Block and Insert Block on the open file. Both leave exactly
// the file that the 320-byte walks leave (blocks taken in an order in which every byte
// is read before it is overwritten); the work is done in larger aligned pieces, so a
// shift of a large file costs about what a plain copy of it costs, in constant memory.

// Removes length bytes at position from a file of size bytes: the bytes behind them move
// down, then the file is cut to size - length. Needs 0 < length <= size - position.
[[nodiscard]] MoveResult delete_bytes(Dos& dos, int16_t handle, int64_t position, int64_t length,
                                      int64_t size);

// Inserts length zero bytes in front of the byte at position: the file grows by length,
// the bytes from position on move up, the gap becomes zeros. A file that cannot grow is
// left as it was. Needs length > 0 and 0 <= position <= size.
[[nodiscard]] MoveResult insert_bytes(Dos& dos, int16_t handle, int64_t position, int64_t length,
                                      int64_t size);

}  // namespace bl
