#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/change_target.h"
#include "document/journal.h"
#include "platform/state_files.h"

namespace bl {

// What the journal of the open file needs from the program: the state folder, the limits,
// and the two things it asks or tells on the screen.
struct JournalSetup {
  StateFiles* state = nullptr;  // none: changes cannot be undone and each asks first
  JournalLimits limits;
  // " This change cannot be undone. ~ Go on? [Y/N] ~": true to go on.
  std::function<bool()> confirm_without_undo;
  // A message box (what a repair of the file's journal did).
  std::function<void(const std::string&)> tell;
};

// The messages of the journal, in the program's style.
inline constexpr const char* kCannotUndoQuestion = " This change cannot be undone. ~ Go on? [Y/N] ~";
inline constexpr const char* kNothingToUndo = " Nothing to undo. ~";
inline constexpr const char* kLockedByAnother =
    " The file is being changed by another BYTELORE: ~ it is opened read-only. ~";

// The journal of the open file: made when the file opens, gone when it closes.
class FileJournal {
 public:
  // handle: the open file's handle as its owner keeps it (it may change while open).
  FileJournal(Dos& dos, const int16_t& handle) : dos_(dos), handle_(handle) {}
  void set_setup(JournalSetup setup) { setup_ = std::move(setup); }

  enum class Opened {
    journalled,
    unavailable,  // no usable state folder: changes cannot be undone and ask first
    locked,       // another BYTELORE changes the file: it must be opened read-only
  };
  // For the file just opened (for reading). A change an earlier run left half done stays
  // for settle (journal()->in_change()); tells of a journal refused or put aside.
  Opened open(const std::string& dos_path);
  // Tells what a repair did.
  void tell(const RepairReport& report);
  void close();
  // The journal of the open file; null when none is open.
  Journal* journal() { return journal_.get(); }
  // Why the file's last read or write failed (write_fault when it cannot be told).
  DosError last_error() const {
    const DosError e = target_ ? target_->last_error() : DosError::none;
    return e == DosError::none ? DosError::write_fault : e;
  }

  // Takes back the last change; the message says what was undone (or why not). True when
  // the file changed.
  bool undo(std::string& message);

 private:
  Dos& dos_;
  const int16_t& handle_;
  JournalSetup setup_;
  std::string dos_path_;
  NoStateFiles no_state_;
  std::unique_ptr<DosChangeTarget> target_;
  std::unique_ptr<Journal> journal_;
};

}  // namespace bl
