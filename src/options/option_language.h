#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "options/settings.h"

namespace bl {

// What an option does beyond changing the settings: the program object supplies these.
class OptionActions {
 public:
  virtual ~OptionActions() = default;
  // /F with a name: the current file name was set; open it in data_path now.
  virtual void open_file() = 0;
  // /D: make the path current and refresh data_path (failures are reported there).
  virtual void change_data_path(std::string_view path) = 0;
  // /MM /MC /ME /MV: monitor_choice and monitor_mask were set; tell the window engine.
  virtual void monitor_changed() = 0;
  // The drive and directory the program started in (/D*).
  virtual std::string start_directory() = 0;
  // The program's own DOS path (/T7 makes the listing file beside it).
  virtual std::string program_path() = 0;
  // The DOS name (an alias, perhaps) of the file of data_path whose host name is name;
  // nothing when there is none. A saved /F holds the host's own name.
  virtual std::optional<std::string> dos_name_in_data_path(std::string_view) { return std::nullopt; }
};

// The slash-option language of the option file, BLOR and the command line.
class OptionLanguage {
 public:
  OptionLanguage(Settings& settings, std::string& file_name, OptionActions& actions);

  // Interprets a text of options (up to its first NUL byte) and changes the settings.
  // Unknown letters, wrong sub-letters and stray text are skipped silently; every value
  // is cut to the length of the field it goes into.
  void parse_options(std::string_view text);

  static constexpr size_t kValueMax = 399;

 private:
  int next_option_letter();
  int next_value_character();
  int next_value_letter();
  void read_value();
  int32_t read_number() const;
  int16_t read_number16() const { return static_cast<int16_t>(read_number()); }
  int16_t read_flag(int16_t old) ;
  void mouse_option();
  void output_option();

  Settings& settings_;
  std::string& file_name_;
  OptionActions& actions_;
  std::string_view text_;
  size_t pos_ = 0;
  bool at_end_ = false;
  std::string option_value_;
};

// The search and replace strings may hold any byte, but an option value cannot: it ends
// at "/", loses its trailing blanks and control bytes, and the option file's lines end at
// CR LF. In /S and /R values \xHH (two hexadecimal digits, either case) therefore stands
// for the byte HH. escape_option_text writes such a value: every byte below 21h, "/",
// 7Fh, a backslash that would read as an escape, and a blank at the end, as \xHH;
// unescape_option_text reads it back byte for byte. A backslash not followed by x and two
// hexadecimal digits is itself, so paths and hand-typed values read as before.
std::string escape_option_text(std::string_view bytes);
std::string unescape_option_text(std::string_view value);

// The decimal conversion of the C library: leading white space, one sign, digits; no
// digits give 0. The value wraps as a 32-bit number does instead of overflowing.
int32_t decimal_value(std::string_view text);

// The command-line arguments 1..argc-1, each followed by one blank, in at most 200
// characters: the command line's option text.
std::string join_arguments(int argc, const char* const* argv);

}  // namespace bl
