#include "document/file_journal.h"

#include "document/journal_repair.h"
#include "platform/state_files.h"
#include "screen/ui.h"

namespace bl {

FileJournal::FileJournal(Ui& ui) : ui_(ui) {}

FileJournal::~FileJournal() = default;

JournalLimits FileJournal::limits() {
  JournalLimits limits;
  StateFiles* state = ui_.platform.state;
  const int64_t free = state != nullptr && state->ready() ? state->free_bytes() : -1;
  limits.undo_limit = undo_limit(ui_.platform.dos.getenv("BYTELORE_UNDO_LIMIT"), free);
  return limits;
}

// Y goes on; N and Esc change nothing. Other keys ask again.
bool FileJournal::confirm_without_undo() {
  for (;;) {
    const int16_t key = ui_.messages.show_message(kCannotUndoQuestion);
    if (key == 'Y') return true;
    if (key == 'N' || key == 0) return false;
  }
}

FileJournal::Opened FileJournal::open(int16_t handle, const std::string& dos_path) {
  close();
  dos_path_ = dos_path;
  target_ = std::make_unique<DosChangeTarget>(ui_.platform.dos, handle);
  StateFiles* state = ui_.platform.state;
  const std::optional<FileIdentity> id = target_->identity();
  if (state == nullptr || !id) {
    // Without a journal every change asks first, through a journal that records nothing.
    journal_ = std::make_unique<Journal>(state != nullptr ? *state : no_state_, *target_, "0-0", dos_path, limits());
  } else {
    journal_ = std::make_unique<Journal>(*state, *target_, journal_id(*id), dos_path, limits());
  }
  journal_->set_confirm([this] { return confirm_without_undo(); });
  RepairReport report;
  if (!journal_->attach(report)) {
    close();
    ui_.messages.show_message(kLockedByAnother);
    return Opened::locked;
  }
  if (report.what != RepairReport::What::none)
    ui_.messages.show_message(repair_message({dos_path, report}, state != nullptr ? state->location() : ""));
  return journal_->available() ? Opened::journalled : Opened::unavailable;
}

void FileJournal::close() {
  journal_.reset();
  target_.reset();
}

bool FileJournal::undo() {
  if (!journal_) {
    ui_.messages.show_message(kNothingToUndo);
    return false;
  }
  std::string label;
  switch (journal_->undo(label)) {
    case UndoOutcome::done:
      ui_.messages.show_message(" Undone: " + within_line(label) + ". ~");
      return true;
    case UndoOutcome::nothing:
      ui_.messages.show_message(kNothingToUndo);
      return false;
    case UndoOutcome::changed_by_other:
      ui_.messages.show_message(" The file was changed by another program: ~ \"" + within_line(label) +
                                "\" cannot be undone. ~");
      return false;
    case UndoOutcome::failed:
      ui_.messages.show_message(" The undo could not be completed; ~ it is completed before the next change. ~");
      return true;
  }
  return false;
}

}  // namespace bl
