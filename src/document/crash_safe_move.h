#pragma once
#include <cstdint>

namespace bl {

class ChangeTarget;
class StateFile;

// Insert Block and Delete Block as moves of the file's tail that a crash or a power cut
// cannot tear. The tail moves in epochs of at most epoch_bytes; an epoch's source bytes
// that its own writes land on (the tail moves by less than an epoch) are copied into a
// slot of the scratch file first, and the slot is synced before the epoch writes to the
// file; the file is committed before the next slot is written. Two slots alternate, so
// the last whole slot always describes an epoch that can be done again from the slot and
// from file bytes that epoch does not write. Without a scratch file the same moves run
// unprotected.
struct MovePlan {
  bool insert = true;
  int64_t position = 0;
  int64_t length = 0;
  int64_t size = 0;     // the file's size before the move
  uint64_t change = 0;  // the journal's number of the change; slots carry it
};

enum class MoveState { not_started, in_progress, finished };

// What the scratch file says about the move of change `change`.
MoveState move_state(StateFile& scratch, uint64_t change, int64_t epoch_bytes);

// Runs the move; with `resume` it first does the last recorded epoch again and goes on from
// there (after a crash). False when the file could not be read or written.
[[nodiscard]] bool run_move(ChangeTarget& target, StateFile* scratch, int64_t epoch_bytes, const MovePlan& plan,
                            bool resume);

}  // namespace bl
