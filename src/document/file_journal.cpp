#include "document/file_journal.h"

#include "document/journal_repair.h"
#include "platform/lasting_path.h"
#include "screen/messages.h"

namespace bl {

FileJournal::Opened FileJournal::open(const std::string& dos_path) {
  close();
  target_ = std::make_unique<DosChangeTarget>(dos_, handle_);
  const std::optional<FileIdentity> id = target_->identity();
  // Without a state folder every change asks first, through a journal that records nothing.
  StateFiles& state = setup_.state != nullptr && id ? *setup_.state : no_state_;
  // The path is recorded for a start that repairs the file: in the host's own names, since
  // an alias may name another file by then.
  dos_path_ = lasting_dos_path(dos_, dos_path);
  journal_ = std::make_unique<Journal>(state, *target_, id ? journal_id(*id) : "0-0", dos_path_, setup_.limits);
  journal_->set_confirm([this] { return setup_.confirm_without_undo && setup_.confirm_without_undo(); });
  RepairReport report;
  if (!journal_->attach(report, false)) {
    close();
    return Opened::locked;
  }
  tell(report);
  return journal_->available() ? Opened::journalled : Opened::unavailable;
}

void FileJournal::tell(const RepairReport& report) {
  if (report.what == RepairReport::What::none || !setup_.tell) return;
  const std::string folder = setup_.state != nullptr ? setup_.state->location() : std::string();
  setup_.tell(repair_message({dos_path_, report}, folder));
}

void FileJournal::close() {
  journal_.reset();
  target_.reset();
}

bool FileJournal::undo(std::string& message) {
  std::string label;
  switch (journal_ ? journal_->undo(label) : UndoOutcome::nothing) {
    case UndoOutcome::done:
      message = " Undone: " + within_line(label) + ". ~";
      return true;
    case UndoOutcome::nothing:
      message = kNothingToUndo;
      return false;
    case UndoOutcome::changed_by_other:
      message = " The file was changed by another program since: ~ \"" + within_line(label) +
                "\" cannot be undone. ~";
      return false;
    case UndoOutcome::failed:
      message = " The undo could not be completed; ~ it is completed before the next change. ~";
      return true;
  }
  return false;
}

}  // namespace bl
