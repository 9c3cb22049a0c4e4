#include "options/option_language.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bl {
namespace {

// Records what the options asked of the rest of the program.
struct RecordingActions : OptionActions {
  // The callback has no argument, so the name is read through the pointer at the moment of the
  // call. That also captures what the parser had stored by then.
  void open_file() override { opened.push_back(*file_name); }
  void change_data_path(std::string_view path) override { paths.emplace_back(path); }
  void monitor_changed() override { ++monitor_calls; }
  std::string start_directory() override { return "C:\\START"; }
  // The path from which "/T7" derives its print file: same folder and stem, with the extension
  // PRN.
  std::string program_path() override { return "C:\\TOOLS\\BYTELORE.EXE"; }

  // Not owned, and null until a test points it at the file name given to the parser. Set it before
  // parsing, because open_file dereferences it.
  const std::string* file_name = nullptr;
  std::vector<std::string> opened;
  std::vector<std::string> paths;
  int monitor_calls = 0;
};

// Starts with the name OLD.TXT so that a check can tell an untouched name from a cleared one. A
// copy's actions would still point at the source's file_name, so set the pointer once the object
// is in its final place.
struct Parsed {
  Settings settings;
  std::string file_name = "OLD.TXT";
  RecordingActions actions;
};

// The text is a std::string, so it can hold a NUL. The check must be set, since it is called
// without a test for empty.
struct Case {
  std::string text;
  std::function<void(Parsed&)> before;  // may be empty
  std::function<void(const Parsed&)> check;
};

// A failed EXPECT does not stop the loop. The trace adds the option text to the failure, as many
// cases share the same check.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("option text: \"" + c.text + "\"");
    Parsed p;
    p.actions.file_name = &p.file_name;
    if (c.before) c.before(p);
    OptionLanguage(p.settings, p.file_name, p.actions).parse_options(c.text);
    c.check(p);
  }
}

// On is stored as -1 and off as 0. The Y or N, in either case, must follow the option directly;
// with another character or nothing there, as in "/CCX" or the closing "/H", a preset -1 survives.
TEST(OptionLanguage, FlagsNeedTheirLetterAtOnce) {
  run_cases({
      {"/CCY", nullptr, [](const Parsed& p) { EXPECT_EQ(p.settings.print_control_chars, -1); }},
      {"/ccy", nullptr, [](const Parsed& p) { EXPECT_EQ(p.settings.print_control_chars, -1); }},
      {"/CC Y", nullptr, [](const Parsed& p) { EXPECT_EQ(p.settings.print_control_chars, 0); }},
      {"/CCN", [](Parsed& p) { p.settings.print_control_chars = -1; },
       [](const Parsed& p) { EXPECT_EQ(p.settings.print_control_chars, 0); }},
      {"/CCX", [](Parsed& p) { p.settings.print_control_chars = -1; },
       [](const Parsed& p) { EXPECT_EQ(p.settings.print_control_chars, -1); }},
      {"/hy /Vy", nullptr,
       [](const Parsed& p) {
         EXPECT_EQ(p.settings.hex_entry, -1);
         EXPECT_EQ(p.settings.case_sensitive, -1);
       }},
      {"/xy", nullptr, [](const Parsed& p) { EXPECT_EQ(p.settings.hex_offsets, -1); }},
      {"/XN", [](Parsed& p) { p.settings.hex_offsets = -1; },
       [](const Parsed& p) { EXPECT_EQ(p.settings.hex_offsets, 0); }},
      {"/VN/H", [](Parsed& p) { p.settings.case_sensitive = p.settings.hex_entry = -1; },
       [](const Parsed& p) {
         EXPECT_EQ(p.settings.case_sensitive, 0);
         EXPECT_EQ(p.settings.hex_entry, -1);
       }},
  });
}

// Blanks and a sign may precede the digits, conversion stops at the first other character, and no
// digits give 0. Results are kept in 16 bits: 70000 - 65536 = 4464. The "*" for the default delay
// of 25 counts only directly after the G; "/G *" is a number without digits, hence 0.
TEST(OptionLanguage, NumbersFollowTheCConversion) {
  auto delay_is = [](int v) {
    return [v](const Parsed& p) { EXPECT_EQ(p.settings.animation_delay, v); };
  };
  // With a preset of 7, an expected 0 proves that the option stored a zero and was not skipped.
  auto start_at_7 = [](Parsed& p) { p.settings.animation_delay = 7; };
  run_cases({
      {"/G*", start_at_7, delay_is(25)},
      {"/G *", start_at_7, delay_is(0)},
      {"/G0", start_at_7, delay_is(0)},
      {"/G-1", start_at_7, delay_is(-1)},
      {"/G  +40xyz", start_at_7, delay_is(40)},
      {"/G", start_at_7, delay_is(0)},
      {"/MX70000", nullptr, [](const Parsed& p) { EXPECT_EQ(p.settings.mickeys_per_pixel_x, 4464); }},
      {"/MX 50", nullptr, [](const Parsed& p) { EXPECT_EQ(p.settings.mickeys_per_pixel_x, 50); }},
      {"/M X50", nullptr, [](const Parsed& p) { EXPECT_EQ(p.settings.mickeys_per_pixel_x, 0); }},
      {"/my8 /ml2 /m1-59 /M213 /M427", nullptr,
       [](const Parsed& p) {
         // For the button keys the first digit picks the button and the rest is the value: "/M213"
         // is button 2 with 13, "/M427" button 4 with 27, "/m1-59" button 1 with -59.
         EXPECT_EQ(p.settings.mickeys_per_pixel_y, 8);
         EXPECT_EQ(p.settings.left_button, 2);
         EXPECT_EQ(p.settings.button_key_1, -59);
         EXPECT_EQ(p.settings.button_key_2, 13);
         EXPECT_EQ(p.settings.button_key_4, 27);
       }},
      // The left button is 1 or 2; other values are skipped.
      {"/ML2 /ML3", nullptr, [](const Parsed& p) { EXPECT_EQ(p.settings.left_button, 2); }},
      {"/ML0", nullptr, [](const Parsed& p) { EXPECT_EQ(p.settings.left_button, 0); }},
      {"/ML1 /ML-1 /ML65539", nullptr, [](const Parsed& p) { EXPECT_EQ(p.settings.left_button, 1); }},
  });
}

// The character after the L is the slot and the number starts behind it, so "/L1300" is slot 1
// with 300. Values keep their low 8 bits: 300 - 256 = 44, and -1 becomes 255. Slots 8, 9 and X are
// refused.
TEST(OptionLanguage, ColourSlots) {
  const Settings defaults;
  auto slot_is = [](int slot, int v) {
    return [slot, v](const Parsed& p) { EXPECT_EQ(p.settings.colour_table[slot], v); };
  };
  // Compares the whole table, so a refused slot that spilled into a neighbouring entry would show
  // up too.
  auto unchanged = [defaults](const Parsed& p) { EXPECT_EQ(p.settings.colour_table, defaults.colour_table); };
  run_cases({
      {"/L3 27", nullptr, slot_is(3, 27)},
      {"/L1300", nullptr, slot_is(1, 44)},
      {"/l7-1", nullptr, slot_is(7, 255)},
      {"/L9 5", nullptr, unchanged},
      {"/L8 5", nullptr, unchanged},
      {"/LX27", nullptr, unchanged},
      {"/L", nullptr, unchanged},
      // The slot character is taken whatever it is, a "/" too: the option behind it is lost.
      {"/L/L3 27", nullptr, unchanged},
  });
}

// Number and name change together. The refused 9 and -1 come after a valid 2, which shows that
// they leave both as they were.
TEST(OptionLanguage, OutputDevice) {
  run_cases({
      {"/T3", nullptr,
       [](const Parsed& p) {
         EXPECT_EQ(p.settings.output_device, 3);
         EXPECT_EQ(p.settings.output_name, "COM1");
       }},
      {"/T7", nullptr,
       [](const Parsed& p) {
         EXPECT_EQ(p.settings.output_device, 7);
         EXPECT_EQ(p.settings.output_name, "C:\\TOOLS\\BYTELORE.PRN");
       }},
      {"/T65539", nullptr,  // the low 16 bits: 3
       [](const Parsed& p) {
         EXPECT_EQ(p.settings.output_device, 3);
         EXPECT_EQ(p.settings.output_name, "COM1");
       }},
      {"/T2 /T9 /T-1", nullptr,
       [](const Parsed& p) {
         EXPECT_EQ(p.settings.output_device, 2);
         EXPECT_EQ(p.settings.output_name, "LPT3");
       }},
  });
}

// Blanks in front of a value belong to it, while white space at its end is dropped. An option with
// no value stores an empty string over the old one.
TEST(OptionLanguage, StringValuesEndAtTheNextSlashAndAreCut) {
  run_cases({
      {"/SABC/RX", nullptr,
       [](const Parsed& p) {
         EXPECT_EQ(p.settings.search_string, "ABC");
         EXPECT_EQ(p.settings.replace_string, "X");
       }},
      {"/S1/2", nullptr, [](const Parsed& p) { EXPECT_EQ(p.settings.search_string, "1"); }},
      {"/S/RX", [](Parsed& p) { p.settings.search_string = "OLD"; },
       [](const Parsed& p) { EXPECT_EQ(p.settings.search_string, ""); }},
      {"/RX /S", [](Parsed& p) { p.settings.search_string = "OLD"; },
       [](const Parsed& p) { EXPECT_EQ(p.settings.search_string, ""); }},
      {"/S  two words \t\r\n", nullptr,
       [](const Parsed& p) { EXPECT_EQ(p.settings.search_string, "  two words"); }},
      {"/SABCDEFGHIJKLMNOPQRSTUVWXY /rabcdefghijklmnopqrstuvwxy", nullptr,
       [](const Parsed& p) {
         // 25 letters go in and the first 20 stay.
         EXPECT_EQ(p.settings.search_string, "ABCDEFGHIJKLMNOPQRST");
         EXPECT_EQ(p.settings.replace_string, "abcdefghijklmnopqrst");
       }},
      {"/CS\x1B\x45\x1B\x46 x y z 1 2 /ce\x1B@", nullptr,
       [](const Parsed& p) {
         // The E and F are written as \x45 and \x46 because a hex escape swallows the hex digits
         // that follow it; "\x1BE" would be read as one escape. The expected start codes are 10
         // characters, so the cut falls just before " 1 2".
         EXPECT_EQ(p.settings.print_start_codes, "\x1B\x45\x1B\x46 x y z");
         EXPECT_EQ(p.settings.print_end_codes, "\x1B@");
       }},
      {"no slash at all", nullptr,
       [](const Parsed& p) {
         EXPECT_EQ(p.settings.search_string, "");
         EXPECT_EQ(p.file_name, "OLD.TXT");
       }},
      {std::string("/SAB\0/RX", 8), nullptr,
       [](const Parsed& p) {
         // The explicit length 8 carries the NUL into the string. Parsing ends there, so the /R
         // behind it has no effect.
         EXPECT_EQ(p.settings.search_string, "AB");
         EXPECT_EQ(p.settings.replace_string, "");
       }},
  });
}

// A name is cut to 12 characters, the length of an 8.3 name, before the open is requested. An
// empty one clears the name and opens nothing.
TEST(OptionLanguage, FileNameOpensAtOnceOrClears) {
  run_cases({
      {"/FABCDEFGHIJ.TXT", nullptr,
       [](const Parsed& p) {
         EXPECT_EQ(p.file_name, "ABCDEFGHIJ.T");
         EXPECT_EQ(p.actions.opened, std::vector<std::string>{"ABCDEFGHIJ.T"});
       }},
      {"/F", nullptr,
       [](const Parsed& p) {
         EXPECT_EQ(p.file_name, "");
         EXPECT_TRUE(p.actions.opened.empty());
       }},
      {"/Fa.txt /Fb.txt", nullptr,
       [](const Parsed& p) { EXPECT_EQ(p.actions.opened, (std::vector<std::string>{"a.txt", "b.txt"})); }},
  });
}

TEST(OptionLanguage, DataPathAndMonitorActInTextOrder) {
  run_cases({
      {"/D* /DC:\\WORK /d", nullptr,
       [](const Parsed& p) {
         // "*" stands for the start directory. A bare "/d" still reports a change, with an empty
         // path.
         EXPECT_EQ(p.actions.paths, (std::vector<std::string>{"C:\\START", "C:\\WORK", ""}));
       }},
      {"/MM", nullptr,
       [](const Parsed& p) {
         EXPECT_EQ(p.settings.monitor_choice, 0);
         EXPECT_EQ(p.settings.monitor_mask, 0);
         EXPECT_EQ(p.actions.monitor_calls, 1);
       }},
      {"/mc", nullptr,
       [](const Parsed& p) {
         EXPECT_EQ(p.settings.monitor_choice, 1);
         EXPECT_EQ(p.settings.monitor_mask, 3);
       }},
      {"/MM /MV", nullptr,
       [](const Parsed& p) {
         // Both options notify the program, but the settings hold the later one. An unknown or
         // absent letter after /M, as in the next case, notifies nobody.
         EXPECT_EQ(p.settings.monitor_choice, 2);
         EXPECT_EQ(p.settings.monitor_mask, 7);
         EXPECT_EQ(p.actions.monitor_calls, 2);
       }},
      {"/MQ /M", nullptr, [](const Parsed& p) { EXPECT_EQ(p.actions.monitor_calls, 0); }},
  });
}

// argv[0] is left out and a blank follows each argument. Splitting "/F" from its name therefore
// puts a blank at the front of the name, and the parser keeps it.
TEST(OptionLanguage, CommandLineIsJoinedWithATrailingBlank) {
  struct ArgCase {
    std::vector<const char*> argv;
    std::string joined;
    std::string file_name;
  };
  const std::vector<ArgCase> cases{
      {{"bytelore", "/FTEST.TXT", "/SABC"}, "/FTEST.TXT /SABC ", "TEST.TXT"},
      {{"bytelore", "/F", "TEST.TXT"}, "/F TEST.TXT ", " TEST.TXT"},
      {{"bytelore"}, "", "OLD.TXT"},
  };
  for (const ArgCase& c : cases) {
    SCOPED_TRACE("joined: \"" + c.joined + "\"");
    const std::string text = join_arguments(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(text, c.joined);
    Parsed p;
    p.actions.file_name = &p.file_name;
    OptionLanguage(p.settings, p.file_name, p.actions).parse_options(text);
    EXPECT_EQ(p.file_name, c.file_name);
  }
  const std::string long_arg(300, 'x');
  const char* argv[] = {"bytelore", long_arg.c_str()};
  // The joined text is capped at 200 characters, so one argument of 300 is cut.
  EXPECT_EQ(join_arguments(2, argv).size(), 200u);
}

// A text changes just the options it names. The search string is set three times and ends as ARGS,
// the replace string stays from the second text, and the delay and the flag survive from the
// first.
TEST(OptionLanguage, LaterTextsOverrideEarlierOnes) {
  Parsed p;
  p.actions.file_name = &p.file_name;
  OptionLanguage options(p.settings, p.file_name, p.actions);
  options.parse_options("/SFILE /RFILE /G5 /CCY ");
  options.parse_options("/SBLOR /RBLOR");
  options.parse_options("/SARGS ");
  EXPECT_EQ(p.settings.search_string, "ARGS");
  EXPECT_EQ(p.settings.replace_string, "BLOR");
  EXPECT_EQ(p.settings.animation_delay, 5);
  EXPECT_EQ(p.settings.print_control_chars, -1);
}

TEST(OptionLanguage, AnyTextKeepsEveryValueWithinItsField) {
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string noise(10000, ' ');
  // At least a quarter of the bytes are slashes on average, so that many options begin. The others
  // run from 1 to 255; a 0 would end the parse early and leave the remaining noise unread.
  for (char& c : noise) c = static_cast<char>(rng() % 4 == 0 ? '/' : 1 + rng() % 255);
  const std::string long_values = "/S" + std::string(500, 'S') + " /R" + std::string(500, 'R') +
                                  " /CS" + std::string(500, 'C') + " /F" + std::string(500, 'F');
  // The short texts stop right where the parser expects another letter or a value, which exercises
  // its handling of the end of the text.
  for (const std::string& text : {noise, long_values, std::string("/"), std::string("/S"),
                                  std::string("/L"), std::string("/C"), std::string("/M")}) {
    SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes starting \"" + text.substr(0, 20) + "\"");
    Parsed p;
    p.actions.file_name = &p.file_name;
    OptionLanguage(p.settings, p.file_name, p.actions).parse_options(text);
    EXPECT_LE(p.file_name.size(), 12u);
    EXPECT_LE(p.settings.search_string.size(), Settings::kSearchMax);
    EXPECT_LE(p.settings.replace_string.size(), Settings::kSearchMax);
    EXPECT_LE(p.settings.print_start_codes.size(), Settings::kCodesMax);
    EXPECT_LE(p.settings.print_end_codes.size(), Settings::kCodesMax);
    EXPECT_LE(p.settings.output_name.size(), Settings::kOutputNameMax);
    // Paths go out through the action and not into a settings field, so their limit is checked on
    // what was recorded.
    for (const std::string& path : p.actions.paths) EXPECT_LE(path.size(), OptionLanguage::kValueMax);
  }
}

}  // namespace
}  // namespace bl
