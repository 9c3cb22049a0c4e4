#pragma once
#include <cstdint>

#include "print/print_job.h"
#include "display/window_desc.h"

namespace bl {

struct Ui;
struct Settings;
struct CurrentFile;
struct HelpContext;

// The Print function: the pull-down with the range dialog, the output and the control
// character switch, and the printer control codes dialog that the setUp menu opens.
class PrintMenu {
 public:
  PrintMenu(Ui& ui, Settings& settings, CurrentFile& file, HelpContext& help, EscapePoll& escape);

  // 0, or the key the menu did not use (Left, Right, another function's letter) for the
  // menu bar to act on.
  int16_t print_menu();
  // The next output: LPT1 ... COM4, the listing file, LPT1 again.
  void cycle_output_device();
  // The start and end codes, in a dialog beside the chosen item of setup_menu.
  int16_t edit_printer_codes(const WindowDesc& setup_menu);
  // The listing of print_first .. print_last to the chosen output.
  void print_listing() { job.print_listing(print_first, print_last); }

  // The range of the listing: the whole file each time the Print function starts.
  int64_t print_first = 0;
  int64_t print_last = 0;

  WindowDesc menu;
  WindowDesc range_window;
  WindowDesc codes_window;
  PrintJob job;

 private:
  void draw_menu_values();
  bool range_dialog();

  Ui& ui_;
  Settings& settings_;
  CurrentFile& file_;
  HelpContext& help_;
};

}  // namespace bl
