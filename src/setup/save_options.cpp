/*
 * Saves the options and tells the user in one message how it went. The option file object does the
 * writing and returns a result with the target name; each result has its own text here, and only a
 * successful update also calls on_replaced.
 */
#include "setup/save_options.h"

#include <string>

#include "platform/letter_case.h"
#include "display/screen.h"
#include "screen/messages.h"
#include "options/option_file.h"

namespace bl {

SaveOptions::SaveOptions(Messages& messages, OptionFile& option_file)
    : messages_(messages), option_file_(option_file) {}

void SaveOptions::save_options() {
  const OptionFile::SaveOutcome saved = option_file_.write_option_file();
  // Upper case is for the messages only; on_replaced gets the name as returned.
  const std::string target = upper_ascii(saved.target);
  switch (saved.result) {
    case OptionFile::SaveResult::no_program: {
      std::string message = " Program xxxxxxxxxxxx not found. Options not saved. ~";
      // " Program " is 9 characters long, so the name is written over the x's, which hold 12.
      overlay_text(message.data() + 9, std::string(OptionFile::kProgramName).c_str());
      messages_.show_message(message);
      break;
    }
    case OptionFile::SaveResult::updated:
      if (on_replaced) on_replaced(saved.target, saved.replaced);
      messages_.show_message(line_with_path(" ", target, " option file updated. ~"));
      break;
    case OptionFile::SaveResult::write_protected:
      messages_.show_message(line_with_path(" ", target, " write protected - cannot save! ~"));
      break;
    case OptionFile::SaveResult::write_failed:
      messages_.show_message(line_with_path(" ", target, " could not be written - options not saved! ~"));
      break;
  }
}

}  // namespace bl
