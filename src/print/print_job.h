#pragma once
#include <cstdint>
#include <string>

#include "display/window_desc.h"
#include "input/escape_poll.h"
#include "platform/dos.h"

namespace bl {

struct Ui;
struct Settings;
struct CurrentFile;
struct HelpContext;

// One listing of the current file to the output the settings name: the Disk File Exists
// question, the progress in the ACTION box, Esc, and how it ended. Every failure reaches
// the user; only a listing that was written whole (or stopped by the user) is called
// complete.
class PrintJob {
 public:
  PrintJob(Ui& ui, Settings& settings, CurrentFile& file, HelpContext& help, EscapePoll& escape);

  // The lines from first (a multiple of 16) while they start before last.
  void print_listing(int64_t first, int64_t last);

  WindowDesc exists_window;

 private:
  int16_t ask_erase_or_append();
  [[nodiscard]] int16_t open_output(bool append, DosError& error);
  void report_open_failure(DosError error);
  // output: the opened output's handle, or 0 to look at the output's name.
  bool output_is_current_file(int16_t output) const;
  void report_output_is_current_file();
  std::string listed_path() const;

  Ui& ui_;
  Settings& settings_;
  CurrentFile& file_;
  HelpContext& help_;
  EscapePoll& escape_;
};

}  // namespace bl
