#pragma once
#include <cstdint>
#include <string>

#include "platform/dos.h"
#include "print/listing_writer.h"
#include "screen/base/window_desc.h"

namespace bl {

struct Ui;
struct Settings;
struct CurrentFile;
struct HelpContext;

// Asked between the lines of a listing whether the user wants to cancel it.
class EscapePoll {
 public:
  virtual ~EscapePoll() = default;
  virtual bool escape_pressed() = 0;
};

// The Print function: the pull-down with the range dialog, the output and the control
// character switch; the listing to the chosen output with its progress box; and the
// printer control codes dialog that the setUp menu opens.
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
  void print_listing();

  int64_t print_first = 0;
  int64_t print_last = 0;

  WindowDesc menu;
  WindowDesc range_window;
  WindowDesc codes_window;
  WindowDesc exists_window;

 private:
  void draw_menu_values();
  bool output_is_current_file() const;
  std::string listed_path() const;
  bool range_dialog();
  int16_t ask_erase_or_append();
  [[nodiscard]] int16_t open_output(bool append, DosError& error);
  void report_open_failure(DosError error);
  int progress_width() const;
  void draw_progress(int64_t shown, int width);

  Ui& ui_;
  Settings& settings_;
  CurrentFile& file_;
  HelpContext& help_;
  EscapePoll& escape_;
};

}  // namespace bl
