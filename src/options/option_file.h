#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "display/colour_scheme.h"
#include "options/settings.h"

namespace bl {

class OptionLanguage;
class ProgramFiles;

// The option file BYTELORE.cfg: the settings in the option language, one option a line,
// read once at start-up and written back by "save Options".
class OptionFile {
 public:
  // colours: the slots windows are drawn in, which the /L lines carry.
  OptionFile(Dos& dos, Settings& settings, const std::string& file_name, const ColourScheme& colours,
             ProgramFiles& files, OptionLanguage& options);

  // Finds the option file along the search list and interprets its text; false when
  // there is none (or it cannot be opened), which is not reported.
  bool read_option_file();

  enum class SaveResult { updated, write_protected, write_failed, no_program };
  struct SaveOutcome {
    SaveResult result = SaveResult::no_program;
    std::string target;  // the option file written, or that could not be written
    // The file the save replaced (a link leads to it, a hard link shares it): a handle
    // still open on it no longer shows the option file.
    std::optional<FileId> replaced;
  };
  // Writes the option file where it was found, else beside the first program file
  // along the search list. A save that fails leaves an existing option file as it was.
  [[nodiscard]] SaveOutcome write_option_file();

  // The 26 kinds of line in their fixed order, each ended by CR LF.
  void write_options(std::string& text) const;
  // "/", the letter, the second letter unless 0, the value, CR LF.
  static void write_option_line(std::string& text, char letter, char second, std::string_view value);

  static constexpr std::string_view kName = "BYTELORE.cfg";
  static constexpr std::string_view kProgramName = "BYTELORE.EXE";
  // The joined text holds at most this many characters; the rest of the file is ignored.
  static constexpr size_t kTextMax = 999;
  // Lines are read in pieces of at most this many characters.
  static constexpr size_t kPieceMax = 89;
  // More bytes than this are not read: no real option file comes near it.
  static constexpr int64_t kReadMax = 1 << 20;

 private:
  [[nodiscard]] SaveResult write_file(const std::string& target);

  Dos& dos_;
  Settings& settings_;
  const std::string& file_name_;
  const ColourScheme& colours_;
  ProgramFiles& files_;
  OptionLanguage& options_;
};

}  // namespace bl
