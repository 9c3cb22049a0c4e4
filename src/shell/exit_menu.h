#pragma once
#include <cstdint>
#include <string>

#include "input/program_quit.h"
#include "display/window_desc.h"

namespace bl {

struct Ui;
struct CurrentFile;
struct HelpContext;
class SaveOptions;

// The eXit pull-down: Return to DOS, save Options, and Erase Backup file while the
// backup this run made of the current file exists.
class ExitMenu {
 public:
  ExitMenu(Ui& ui, CurrentFile& file, HelpContext& help, ProgramQuit& quit, SaveOptions& options);

  // 0 when left with Esc (or after Return to DOS), otherwise the key the menu does not
  // use, for the menu bar to act on.
  int16_t exit_menu();

  WindowDesc window;
  const std::string title;
  std::string items = " Return to DOS     ~ save Options      ~ Erase Backup file~";

 private:
  bool backup_exists();
  void erase_backup();

  Ui& ui_;
  CurrentFile& file_;
  HelpContext& help_;
  ProgramQuit& quit_;
  SaveOptions& options_;
};

}  // namespace bl
