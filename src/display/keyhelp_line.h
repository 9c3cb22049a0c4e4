#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bl {

class Screen;

// Every key-help line of the program, named for the screen that shows it. Entries are
// "keys-description" separated by blanks; FFh is a blank inside a description. The
// glyphs are code page 437: 11h D9h the Enter key, 18h 19h 1Ah 1Bh the arrows, 12h and
// 1Dh the double arrows.
//
// The loading notice; its start is the busy line shown during long operations.
inline constexpr std::string_view kLoadingNotice = "\x11!-Please\xFFWait,\xFFLoading\xFFProgram...";
inline constexpr std::string_view kPleaseWait = kLoadingNotice.substr(0, 14);
// The menu bar, and a pull-down of it.
inline constexpr std::string_view kMenuBarKeys = "F1-Help ESC-eXit \x11\xD9/[char]-Select \x1B\x1A Home End";
inline constexpr std::string_view kPullDownKeys =
    "F1-Help ESC-Function\xFFMenu [UVEPX]\x1B\x1A-Function \x11\xD9/[char]-Select \x18\x19 Home End";
// A menu opened from another one (a question such as "the file exists" included).
inline constexpr std::string_view kSubMenuKeys =
    "F1-Help ESC-Previous\xFFMenu \x11\xD9/[char]-Select \x1B\x18\x19\x1A Home End";
// A field in which a value is typed.
inline constexpr std::string_view kValueFieldKeys =
    "F1-Help ESC-Cancel \x11\xD9-Accept CTRL+END-Clear \x1B\x1A Ins Del Home End";
// A message box.
inline constexpr std::string_view kMessageKeys = "F1-Help ESC-Cancel ANY OTHER KEY-Continue";
// View mode and edit mode.
inline constexpr std::string_view kViewModeKeys =
    "F1-Help F3-GoTo F4-SetSrch F5-Srch F6-SrchCnt F10/ESC-Done \x11\xD9\x12HomeEndPupPdn";
inline constexpr std::string_view kEditModeKeys =
    "F1-Help F2-Hx/AS F3-GoTo F4-Set F5-Srch F6-SrchCnt F7-SrchRep F10-Can \x12HoEnPuPd";
// The search dialog: the search form, the replace form, and the replacement line.
inline constexpr std::string_view kSearchFormKeys =
    "F1-Help F2-Hex/ASC F3-Case F5-Search F6-Count F10-Canc CTRL+END-Clear \x1DInDeHoEn";
inline constexpr std::string_view kReplaceFormKeys =
    "F1-Help F2-Hex/ASC F7-SetReplace F10-Cancel CTRL+END-Clear \x1DInsDelHomeEnd";
inline constexpr std::string_view kReplacementLineKeys =
    "F1-Help F2-Hex/ASCII F7-ReplaceAll F10-Quit CTRL+END-Clear \x1DInsDelHomeEnd";
// The match that a Global Modify search found, shown until a key.
inline constexpr std::string_view kMatchShownKeys = "F1-Help ESC/\x11\xD9-Done";
// The file selector: the walk through the directories, and the list of files.
inline constexpr std::string_view kDirectoryWalkKeys =
    "F1-Help ESC-Previous\xFFMenu \x11\xD9-Select [char]\x1B\x18\x19\x1A Home End";
inline constexpr std::string_view kFilePickKeys =
    "F1-Help ESC-Cancel DEL-Clear \x11\xD9-Select [char]\x1B\x18\x19\x1A Home End";
// The colour sample of setUp.
inline constexpr std::string_view kColourSampleKeys =
    "F1-Help ESC-Previous\xFFMenu \x11\xD9-Set\xFFMenu\xFF" "Colors \x18\x19-Background \x1B\x1A-Foreground";
// The end of a print.
inline constexpr std::string_view kPrintCompleteKeys = "F1-Help Printing Complete-Press\xFF" "any\xFF" "key";
// The help viewer; with a single leaf it ends after "PgupPgdn-Page".
inline constexpr std::string_view kHelpViewerKeys =
    "F1-HelpIndex \x11\xD9/ESC-ExitHelp [1\x1D" "9\xFF" "A\x1DZ]-HelpPage PgupPgdn-Page \x18\x19HomeEnd-Leaf";
inline constexpr size_t kHelpLeafKeysLength = 15;  // " \x18\x19HomeEnd-Leaf"

// The key-help line on row 25 and its stack of saved lines. It sits below key input,
// which shows the busy line on it.
class KeyHelpLine {
 public:
  explicit KeyHelpLine(Screen& screen) : screen_(screen) {}

  void show(std::string_view text);
  void push();
  void pop();

  // Without help "F1-Help " is dropped from every line; the help loader says which.
  void set_help_present(bool present) { help_present_ = present; }
  bool help_present() const { return help_present_; }
  int16_t row() const { return row_; }

 private:
  static constexpr int kColumns = 79;
  static constexpr int kCapacity = 5;

  Screen& screen_;
  int16_t row_ = 25;
  bool help_present_ = false;
  std::array<std::array<uint8_t, kColumns * 2>, kCapacity> saves_{};
  int depth_ = 0;
};

}  // namespace bl
