// Leading arguments that name host files or directories, on real files: C:\ is a temporary
// directory the program starts in.
#include "shell/start_arguments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell_scenario.h"

namespace bl::test {
namespace {

TEST(StartArguments, HostPathsThenOptionText) {
  auto tp = TestPlatform::with_files();
  tp->dir->write("notes.txt", "n");
  tp->dir->write("x/Quarterly Report.text", "q");
  tp->dir->write("31", "a file named like an option value");
  tp->dir->write("sub/deeper/keep.bin", "");
  const std::string absolute = (tp->dir->path() / "x" / "Quarterly Report.text").string();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> paths;  // directory, name
    std::string unknown, options;
  };
  const Case cases[] = {
      {{"notes.txt"}, {{"C:\\", "NOTES.TXT"}}, "", ""},
      {{"sub/deeper/../../x/Quarterly Report.text", "/G0"}, {{"C:\\X", "QUARTE~1.TEX"}}, "", "/G0 "},
      {{absolute}, {{"C:\\X", "QUARTE~1.TEX"}}, "", ""},
      {{"sub", "notes.txt", "/VY"}, {{"C:\\SUB", ""}, {"C:\\", "NOTES.TXT"}}, "", "/VY "},
      {{"/Fa.txt"}, {}, "", "/Fa.txt "},
      // A value with a blank keeps its meaning even when a file of that name exists.
      {{"/L1", "31"}, {}, "", "/L1 31 "},
      {{"missing.txt", "/G0"}, {}, "missing.txt", "missing.txt /G0 "},
      {{"notes.txt", "gone.bin"}, {{"C:\\", "NOTES.TXT"}}, "gone.bin", "gone.bin "},
      // Typed in UTF-8: é is 82h; a byte that is not UTF-8 stays as it is.
      {{"/Scaf\xC3\xA9", "/R\xE9t\xE9"}, {}, "", "/Scaf\x82 /R\xE9t\xE9 "},
      {{"caf\xC3\xA9.txt"}, {}, "caf\x82.txt", "caf\x82.txt "},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"bytelore"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    const StartArguments got = read_start_arguments(tp->dos(), static_cast<int>(argv.size()), argv.data());
    const std::string what = c.args.front();
    ASSERT_EQ(got.host_paths.size(), c.paths.size()) << what;
    for (size_t i = 0; i < c.paths.size(); ++i) {
      EXPECT_EQ(got.host_paths[i].directory, c.paths[i].first) << what;
      EXPECT_EQ(got.host_paths[i].name, c.paths[i].second) << what;
    }
    EXPECT_EQ(got.unknown_name, c.unknown) << what;
    EXPECT_EQ(got.option_text, c.options) << what;
  }
}

// BLOR comes in UTF-8 as the arguments do; the option file is DOS text and is read as is.
TEST(StartArguments, BlorIsReadInCodePage437) {
  Scenario s(std::vector<std::pair<std::string, std::string>>{{"BLOR", "/Scaf\xC3\xA9 /R\xE9t\xE9"}});
  ASSERT_FALSE(s.run({"/G0"}));
  EXPECT_EQ(s.program->settings().search_string, "caf\x82");
  EXPECT_EQ(s.program->settings().replace_string, "\xE9t\xE9");
}

// The host's own name stands beside the alias on the main screen and in the page title.
TEST(StartArguments, HostFileOpensWithItsHostNameVisible) {
  for (const bool view : {false, true}) {
    Scenario s;
    s.tp->dir->write("x/Quarterly Report.text", "quarter");
    if (view) s.keys("V");
    ASSERT_FALSE(s.run({"x/Quarterly Report.text", "/G0"}));
    EXPECT_EQ(s.program->settings().data_path, "C:\\X");
    if (view) {
      EXPECT_EQ(s.row(3, 2, 61), "┌─┤ FILE═►C:\\X\\QUARTE~1.TEX ├─┤ Quarterly Report.text ├─────") << s.screen();
    } else {
      EXPECT_EQ(s.row(5, 14, 61), "File Name═►QUARTE~1.TEX = Quarterly Report.text░") << s.screen();
    }
  }
}

// A file the user may only read opens read-only, says so on the panel, and is printed.
TEST(StartArguments, ReadOnlyFileOpensAndPrints) {
  Scenario s;
  const auto ro = s.tp->dir->write("ro.txt", "find NEEDLE here");
  ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
  s.keys("PP ");  // Print, Print full file, "Printing Complete"
  ASSERT_FALSE(s.run({"ro.txt", "/G0", "/T7"}));
  EXPECT_TRUE(s.program->current_file().read_only());
  EXPECT_EQ(s.row(6, 19, 39), "Size═►16  (read-only)") << s.screen();
  EXPECT_NE(s.tp->dir->read("bytelore.prn").find("find NEEDLE here"), std::string::npos)
      << s.tp->dir->read("bytelore.prn");
  EXPECT_EQ(s.tp->dir->read("ro.txt"), "find NEEDLE here");
}

// What is answered before the screen is taken. The host's root folders decide "/tmp/x"
// against option text: "/G0" or "/DC:\X" never name a root folder followed by "/".
TEST(StartArguments, FlagsAndPathsThatNameNothingAreToldApartFromOptionText) {
  auto tp = TestPlatform::with_files();
  tp->dir->write("a.bin", "a");
  const std::string missing_under_tmp = (tp->dir->path() / "nosuch.bin").string();
  struct Case {
    std::vector<std::string> args;
    StartAction action;
    std::string argument;
  };
  const Case cases[] = {
      {{}, StartAction::run, ""},
      {{"-h"}, StartAction::help, "-h"},
      {{"--help"}, StartAction::help, "--help"},
      {{"a.bin", "-h"}, StartAction::help, "-h"},
      {{"--version"}, StartAction::version, "--version"},
      {{"--list", "x"}, StartAction::list, "--list"},
      {{"--verbose"}, StartAction::unknown_flag, "--verbose"},
      {{"-x"}, StartAction::unknown_flag, "-x"},
      {{"a.bin", "--utf8"}, StartAction::unknown_flag, "--utf8"},
      {{missing_under_tmp}, StartAction::missing_path, missing_under_tmp},
      {{"a.bin", missing_under_tmp}, StartAction::missing_path, missing_under_tmp},
      {{"./nosuch"}, StartAction::missing_path, "./nosuch"},
      {{"../nosuch"}, StartAction::missing_path, "../nosuch"},
      {{"~/nosuch"}, StartAction::missing_path, "~/nosuch"},
      {{"sub/nosuch"}, StartAction::missing_path, "sub/nosuch"},
      {{"a.bin", "/G0"}, StartAction::run, ""},
      {{"/DC:\\X"}, StartAction::run, ""},
      {{"/Sfoo", "bar"}, StartAction::run, ""},
      {{"/S/nosuchroot/x"}, StartAction::run, ""},  // no root folder "S": option text
      {{"/G0", "-1"}, StartAction::run, ""},        // behind option text, a value
      {{"nothere.bin"}, StartAction::run, ""},      // said on the screen, as a DOS name would be
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"bytelore"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    const CommandLine got = check_command_line(tp->dos(), static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(got.action, c.action) << testing::PrintToString(c.args);
    EXPECT_EQ(got.argument, c.argument) << testing::PrintToString(c.args);
  }
}

// A name that is neither an option nor anything on the host is said at start-up.
TEST(StartArguments, UnknownLeadingNameIsReported) {
  Scenario s;
  s.program = std::make_unique<Program>(s.tp->platform());
  std::vector<std::string> shown;  // row 21 whenever a message box waits
  s.tp->keyboard.on_poll = [&] {
    if (s.program->ui().messages.message_window.is_open()) shown.push_back(s.row(21, 2, 37));
  };
  EXPECT_THROW(s.program->run({"nothere.bin", "/G0"}), ScriptExhausted);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "│ Invalid File Name! - nothere.bin │");
  EXPECT_FALSE(s.program->current_file().is_open());
}

}  // namespace
}  // namespace bl::test
