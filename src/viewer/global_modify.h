#pragma once
#include <cstdint>

#include "platform/dos.h"
#include "document/current_file.h"

namespace bl {

struct Ui;

// The Modification submenu's case changes; the values are its item numbers.
enum class CaseChange : int16_t { lower = 1, upper = 2, proper = 3 };

// The case rule on one block of n bytes, in place: only the 52 ASCII letters change.
// Proper case upper-cases the first letter of a word and lower-cases the rest; a word
// starts after CR, blank, '*', '-' or '/', and word_start carries that state from one
// block to the next. Returns the number of bytes changed.
int change_case(CaseChange mode, uint8_t* bytes, int n, bool& word_start);

// What a whole-file case change did: the changes written, and the error that stopped it.
struct CaseChangeResult {
  int64_t changes = 0;
  DosError error = DosError::none;
  bool taken_back = false;  // the run failed and the file is as it was before it
};

// Lower, upper or proper case over the whole current file, in place. The file is walked
// from 0 in 320-byte blocks while the block's offset is not beyond file_size, and only a
// block that changed is written back, as one write with its changed neighbours. Blocks
// are read and converted many at a time: same results, far fewer calls.
class GlobalModify {
 public:
  GlobalModify(Ui& ui, CurrentFile& file);

  // Runs the change and reports the number of changes (or what stopped it) in a message.
  void global_modify(CaseChange mode);
  [[nodiscard]] CaseChangeResult change_file(CaseChange mode);

  // Blocks read at once; 1 walks block by block. Bounds the memory the run takes.
  int32_t piece_blocks = kPieceBlocks;
  // Just under 16 MiB: a piece of at least half the journal's batch goes to the file
  // from this buffer, with one sync of its undo data before it.
  static constexpr int32_t kPieceBlocks = 52428;

 private:
  Ui& ui_;
  CurrentFile& file_;
};

}  // namespace bl
