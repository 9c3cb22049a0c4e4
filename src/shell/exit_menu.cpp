#include "shell/exit_menu.h"

#include "platform/letter_case.h"
#include "display/help_context.h"
#include "display/keyhelp_line.h"
#include "screen/ui.h"
#include "screen/window_op.h"
#include "setup/save_options.h"
#include "document/current_file.h"
#include "document/file_operations.h"

namespace bl {

namespace {

constexpr size_t kThirdItem = 40;  // where " Erase Backup file~" starts in the item text
constexpr int16_t kReturnToDos = 1, kSaveOptions = 2, kEraseBackup = 3;

}  // namespace

ExitMenu::ExitMenu(Ui& ui, CurrentFile& file, HelpContext& help, ProgramQuit& quit, SaveOptions& options)
    : ui_(ui), file_(file), help_(help), quit_(quit), options_(options) {
  window = window_at({.style = 13, .x = 56, .y = 3, .rows = 3, .fill_attr = slot_mark(0)});
}

// Only a backup this run made of another file is offered: a file whose own name is a
// backup name (*.BK!) has itself as its backup name, and erasing that would delete the
// file being viewed; a .BK! file from some earlier run is not this menu's to delete.
bool ExitMenu::backup_exists() {
  if (!file_.backup_made() || file_.backup_name().empty()) return false;
  if (upper_ascii(file_.backup_name()) == upper_ascii(file_.full_path())) return false;
  return ui_.platform.dos.exists(file_.backup_name());
}

void ExitMenu::erase_backup() {
  if (!backup_exists()) {
    ui_.messages.show_message(" .BK! file not present. ~");
    return;
  }
  // A backup that could not be deleted is not reported as erased.
  if (file_.erase_backup() != DosError::none) {
    ui_.messages.show_message(line_with_path(" File ", file_.backup_name(), " not erased. ~"));
    return;
  }
  ui_.messages.show_message(line_with_path(" File ", file_.backup_name(), " erased. ~"));
}

int16_t ExitMenu::exit_menu() {
  WindowEngine& engine = ui_.windows;
  for (;;) {
    // The third item is there only while the backup exists; the bar then starts on it.
    const bool backup = backup_exists();
    window.rows = backup ? 3 : 2;
    const std::string shown = backup ? items : items.substr(0, kThirdItem);
    if (engine.menu_window(window_op::kOpen, window, title, shown) != 0) return 0;
    window.current = backup ? kEraseBackup : kReturnToDos;
    engine.menu_window(window_op::kPaintBar, window, title, shown);

    help_.set_help_context(help_page::kExitMenu);
    ui_.messages.show_keyhelp(kPullDownKeys);
    ui_.keys.wait_key_animated();
    if (const int16_t key = engine.menu_window(window_op::kChooseReturningLeftRight, window, title, shown); key != 0) {
      engine.menu_window(window_op::kClose, window, title, shown);
      return key;
    }

    switch (window.current) {
      case 0:
        engine.menu_window(window_op::kClose, window, title, shown);
        return 0;
      case kReturnToDos:
        engine.menu_window(window_op::kClose, window, title, shown);
        quit_.program_quit();
        return 0;
      case kSaveOptions:
        help_.set_help_context(help_page::kSaveOptions);
        options_.save_options();
        break;
      case kEraseBackup:
        help_.set_help_context(help_page::kEraseBackup);
        erase_backup();
        engine.menu_window(window_op::kRemoveBar, window, title, shown);
        break;
      default: break;
    }
    engine.menu_window(window_op::kClose, window, title, shown);
  }
}

}  // namespace bl
