#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "document/change_target.h"
#include "document/journal.h"
#include "platform/state_files.h"

namespace bl {

struct Ui;

// The journal of the open file as the program uses it: made when the file opens, gone when
// it closes, asking its questions and telling its results in the program's message boxes.
class FileJournal {
 public:
  explicit FileJournal(Ui& ui);
  ~FileJournal();

  enum class Opened {
    journalled,
    unavailable,  // no usable state folder: changes cannot be undone and ask first
    locked,       // another BYTELORE changes the file: open it read-only
  };
  // For the file just opened under handle; shows what a repair of its journal did.
  Opened open(int16_t handle, const std::string& dos_path);
  void close();
  // The journal of the open file; null when no file is open.
  Journal* journal() { return journal_.get(); }

  // Alt+Backspace: takes back the last change and says what was undone. True when the file
  // changed (the page and the panel must be shown again).
  bool undo();

  // The settings of the journals: the undo limit from BYTELORE_UNDO_LIMIT or the free space.
  JournalLimits limits();

 private:
  bool confirm_without_undo();

  Ui& ui_;
  NoStateFiles no_state_;
  std::unique_ptr<DosChangeTarget> target_;
  std::unique_ptr<Journal> journal_;
  std::string dos_path_;
};

// The messages of the journal, in the program's style.
inline constexpr const char* kCannotUndoQuestion = " This change cannot be undone. ~ Go on? [Y/N] ~";
inline constexpr const char* kNothingToUndo = " Nothing to undo. ~";
inline constexpr const char* kLockedByAnother =
    " The file is being changed by another BYTELORE: ~ it is opened read-only. ~";

}  // namespace bl
