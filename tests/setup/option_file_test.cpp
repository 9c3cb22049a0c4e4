// The option file: its exact lines, reading it back, where it is found and written,
// and what a save says when it cannot write.
#include "options/option_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "platform/fake/faulty_dos.h"
#include "platform/host/posix_dos.h"
#include "screen/ui.h"
#include "options/option_language.h"
#include "options/program_files.h"
#include "setup/save_options.h"
#include "support/test_platform.h"

namespace bl::test {
namespace {

namespace fs = std::filesystem;

// Stands in for the program's side of the options. It only counts opens and records paths, so
// tests check what the parser asked for, not its effect.
struct NoActions final : OptionActions {
  void open_file() override { ++opens; }
  void change_data_path(std::string_view path) override { paths.emplace_back(path); }
  void monitor_changed() override {}
  std::string start_directory() override { return "C:\\"; }
  std::string program_path() override { return "C:\\BYTELORE.EXE"; }
  int opens = 0;
  std::vector<std::string> paths;
};

// The option file's records on real files: C:\ is a temporary directory holding START
// (where the program starts), BIN (on PATH) and PROG (the program's directory).
struct OptionFileTest : ::testing::Test {
  // Members are destroyed in reverse order, so the saver and the option file go before the objects
  // they were built on, and the temporary directory outlives them all.
  TempDir dir;
  TestPlatform doubles;
  std::unique_ptr<Dos> dos;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<Ui> ui;
  Settings settings;
  std::string file_name;
  NoActions actions;
  std::unique_ptr<ProgramFiles> program_files;
  std::unique_ptr<OptionLanguage> language;
  std::unique_ptr<OptionFile> option_file;
  std::unique_ptr<SaveOptions> saver;
  std::vector<std::string> messages;
  // The keyboard's read count when watch() last recorded a line. It starts at -1 so that a message
  // shown before the first read, at count 0, is still recorded.
  int reads_seen = -1;

  OptionFileTest() {
    for (const char* d : {"start", "bin", "prog"}) fs::create_directories(dir.path() / d);
    restart();
  }

  // A fresh program run: the search list is built anew.
  void restart(const std::string& program_dir = "prog") {
    // The order matters: the platform takes *dos, the Ui takes the platform, and the option file
    // takes the colours, program files and language. Settings and the file name go back to their
    // defaults, but the files on disk stay, which is how a test saves in one run and reads in the
    // next. The counts in actions and the recorded messages also carry over.
    PosixDosConfig config;
    config.drives['C'] = dir.path().string();
    config.read_drive_variable = false;
    config.start_directory = (dir.path() / "start").string();
    // Only the directory part matters to these tests: the fixture creates no file named bytelore
    // there, yet saves are expected in C:\PROG.
    config.program_host_path = (dir.path() / program_dir / "bytelore").string();
    config.use_process_environment = false;
    // PATH is set here and the process environment is switched off, so the search does not depend
    // on the machine that runs the tests.
    config.environment["PATH"] = (dir.path() / "bin").string();
    dos = make_posix_dos(config);
    platform = std::make_unique<Platform>(
        Platform{doubles.console, doubles.keyboard, doubles.mouse, *dos, doubles.clock, doubles.speaker});
    ui = std::make_unique<Ui>(*platform);
    settings = Settings{};
    file_name.clear();
    program_files = std::make_unique<ProgramFiles>(*dos);
    language = std::make_unique<OptionLanguage>(settings, file_name, actions);
    option_file = std::make_unique<OptionFile>(*dos, settings, file_name, ui->windows.colours, *program_files, *language);
    saver = std::make_unique<SaveOptions>(ui->messages, *option_file);
    doubles.keyboard.idle_limit_ms = 0;
    doubles.keyboard.on_poll = [this] { watch(); };
  }

  // Runs on each keyboard poll, while the code under test is waiting for a key. Polls repeat
  // during one wait, so a line is recorded only when the read count has changed since the last
  // one; otherwise one message would be listed many times.
  void watch() {
    const WindowDesc& m = ui->messages.message_window;
    if (!m.is_open() || doubles.keyboard.reads == reads_seen) return;
    reads_seen = doubles.keyboard.reads;
    // Takes the first row inside the window's frame. Only the right end is trimmed, which is why
    // the expected messages begin with a blank.
    std::string line = row_text(ui->video, m.y + 1, m.x + 1, m.x + m.width);
    trim_right(line);
    messages.push_back(line);
  }

  // Saves and returns the one message it showed.
  std::string save() {
    // The key has to be queued first: save_options() waits for one on its message before it
    // returns, and nothing else could supply it meanwhile.
    doubles.keyboard.push_char(' ');
    const size_t before = messages.size();
    saver->save_options();
    EXPECT_EQ(messages.size(), before + 1);
    // Gives an empty string when nothing new was shown, so an older message cannot pass for this
    // one and back() is not called on an empty list.
    return messages.size() > before ? messages.back() : "";
  }
  std::string read(const std::string& relative) const { return dir.read(relative); }
};

// The temporary files a save left in a folder (none, when all is well).
std::vector<std::string> temporaries(const fs::path& folder) {
  // The leading dot keeps bytelore.cfg itself out of the list.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with(".bytelore")) left.push_back(e.path().filename().string());
  return left;
}

// Defaults, data path C:\WORK, current file README.TXT, the mouse initialised.
void example_settings(Settings& s, std::string& file_name) {
  // button_key_3 is left alone on purpose of the expected text, which has lines for keys 1, 2 and
  // 4 but no /M3 line.
  s.data_path = "C:\\WORK";
  file_name = "README.TXT";
  s.mickeys_per_pixel_x = 128;
  s.mickeys_per_pixel_y = 64;
  s.left_button = 1;
  s.button_key_1 = 13;
  s.button_key_2 = 27;
  s.button_key_4 = -59;
}

TEST_F(OptionFileTest, TheExampleIsWrittenByteForByteBesideTheProgram) {
  example_settings(settings, file_name);
  EXPECT_EQ(save(), " C:\\PROG\\BYTELORE.CFG option file updated.");
  // The first digit after /L is the slot and the rest is the colour, with no separator: /L0159 is
  // slot 0 with colour 159, and /L375 is slot 3 with colour 75. The button keys follow the same
  // pattern, so /M113 is key 1 with value 13 and /M4-59 is key 4 with value -59.
  EXPECT_EQ(read("prog/bytelore.cfg"),
            "/CCN\r\n/CS\r\n/CE\r\n/DC:\\WORK\r\n/FREADME.TXT\r\n/G25\r\n/HN\r\n/L0159\r\n"
            "/L1249\r\n/L2143\r\n/L375\r\n/L423\r\n/L527\r\n/L646\r\n/L779\r\n/MV\r\n"
            "/MX128\r\n/MY64\r\n/ML1\r\n/M113\r\n/M227\r\n/M4-59\r\n/T0\r\n/VN\r\n");
  EXPECT_TRUE(temporaries(dir.path() / "prog").empty()) << "no temporary file is left";
}

TEST_F(OptionFileTest, WhatIsSavedReadsBackTheSame) {
  fs::create_directories(dir.path() / "work");
  Settings& s = settings;
  example_settings(s, file_name);
  s.print_control_chars = -1;
  // The literal is split because E is a hexadecimal digit: written as one piece, the escape would
  // run on and take the E into its value.
  s.print_start_codes = "\x1B" "E";
  s.print_end_codes = "abc";
  s.animation_delay = -1;
  s.hex_entry = -1;
  s.search_string = "Find Me";
  s.replace_string = "x";
  s.output_device = 4;
  s.case_sensitive = -1;
  s.hex_offsets = -1;
  s.monitor_choice = 1;
  // The colours are set in the window colours, not in settings, because the save takes them from
  // there. Slots 0 to 6 get 1 to 7, and slot 7 gets 255, the largest value a byte holds.
  for (int slot = 0; slot < 8; ++slot) ui->windows.colours.set_slot(slot, slot == 7 ? 255 : slot + 1);
  ASSERT_EQ(save(), " C:\\PROG\\BYTELORE.CFG option file updated.");
  // A copy is needed, since s refers to the fixture's settings and restart() resets those.
  const Settings saved = s;

  restart();
  EXPECT_TRUE(option_file->read_option_file());
  EXPECT_EQ(actions.paths, (std::vector<std::string>{"C:\\WORK"}));
  EXPECT_EQ(file_name, "README.TXT");
  EXPECT_EQ(actions.opens, 1);
  const Settings& r = settings;
  EXPECT_EQ(r.print_control_chars, -1);
  EXPECT_EQ(r.print_start_codes, saved.print_start_codes);
  EXPECT_EQ(r.print_end_codes, "abc");
  EXPECT_EQ(r.animation_delay, -1);
  EXPECT_EQ(r.hex_entry, -1);
  EXPECT_EQ(r.colour_table, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 255}));
  EXPECT_EQ(r.monitor_choice, 1);
  // The test sets monitor_choice but not the mask, so the mask is checked as something that must
  // agree with the choice after reading.
  EXPECT_EQ(r.monitor_mask, 3);
  EXPECT_EQ(r.mickeys_per_pixel_x, 128);
  EXPECT_EQ(r.mickeys_per_pixel_y, 64);
  EXPECT_EQ(r.left_button, 1);
  EXPECT_EQ(r.button_key_1, 13);
  EXPECT_EQ(r.button_key_2, 27);
  EXPECT_EQ(r.button_key_4, -59);
  EXPECT_EQ(r.search_string, "Find Me");
  EXPECT_EQ(r.replace_string, "x");
  EXPECT_EQ(r.output_device, 4);
  // Only the device number 4 was set before the save; the name has to match it after reading.
  EXPECT_EQ(r.output_name, "COM2");
  EXPECT_EQ(r.case_sensitive, -1);
  EXPECT_EQ(r.hex_offsets, -1);
}

// Every byte value 00h-FFh in the search and replace strings, in 20-byte pieces and at
// every place of a value (the blank and the control bytes at its end included), comes
// back byte for byte from the saved file; and what is saved stays one line per option.
TEST_F(OptionFileTest, SearchAndReplaceStringsOfEveryByteValueReadBackTheSame) {
  std::vector<std::string> values;
  // Thirteen pieces: twelve of 20 bytes and a last one of 16, from 240 to 255. 20 is also the
  // length at which a value is cut, so no piece loses bytes. Each piece is added reversed too,
  // which puts its first byte at the end; byte 00h, for example, then comes last.
  for (int first = 0; first < 256; first += 20) {
    std::string v;
    for (int b = first; b < std::min(first + 20, 256); ++b) v += static_cast<char>(b);
    values.push_back(v);
    values.push_back(std::string(v.rbegin(), v.rend()));
  }
  using namespace std::string_literals;
  // These are the awkward values: blanks at the ends, text that already looks like an escape and
  // must not turn into a byte, slashes that look like options, and line ends. The s suffix keeps
  // the length of the literal, without which the lone NUL would become an empty string.
  for (const std::string& v : {"abc "s, " a  "s, "\\x41"s, "C:\\x4"s, "\\X4g\\"s, "/S/R/"s, "\r\n\x1A"s, "\0"s})
    values.push_back(v);
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string& search = values[i];
    // The replace string is the next value in the list, wrapping round at the end, so every value
    // is tried in both places.
    const std::string& replace = values[(i + 1) % values.size()];
    SCOPED_TRACE(::testing::PrintToString(search) + " / " + ::testing::PrintToString(replace));
    restart();
    settings.search_string = search;
    settings.replace_string = replace;
    ASSERT_EQ(save(), " C:\\PROG\\BYTELORE.CFG option file updated.");
    const std::string saved = read("prog/bytelore.cfg");
    // A raw line feed from either value would raise this count, so it shows that such bytes are
    // written in escaped form.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 26) << saved;
    restart();
    EXPECT_TRUE(option_file->read_option_file());
    EXPECT_TRUE(settings.search_string == search) << ::testing::PrintToString(settings.search_string);
    EXPECT_TRUE(settings.replace_string == replace) << ::testing::PrintToString(settings.replace_string);
  }
}

// The escapes as typed in an option: \xHH in either case is the byte; a backslash not
// followed by x and two hexadecimal digits is itself.
TEST(OptionText, EscapesInSearchAndReplaceValues) {
  struct Case {
    std::string text, search;
  };
  using namespace std::string_literals;
  // Some cases fix the order of the steps. In ab\x20 followed by a typed blank, the typed blank is
  // trimmed but the escaped one stays. \x5Cx41 gives a backslash and x41, so a decoded backslash
  // does not start another escape. \x2F gives a slash without starting a new option. The cut to 20
  // counts decoded bytes: twenty \x00 fill the value and the \x41 after them is dropped.
  const Case cases[] = {
      {"/S\\x00\\x41\\x0d", "\0A\r"s}, {"/Sa\\x2Fb", "a/b"}, {"/SC:\\DATA\\X", "C:\\DATA\\X"},
      {"/S\\x4", "\\x4"}, {"/S\\xG0", "\\xG0"}, {"/Sab\\x20 ", "ab "},
      {"/S\\x5Cx41", "\\x41"}, {"/S\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x41", std::string(20, '\0')},
  };
  for (const Case& c : cases) {
    Settings s;
    std::string name;
    NoActions actions;
    OptionLanguage language(s, name, actions);
    // substr(2) drops the /S, so the same text is parsed again as the /R value. The blank before
    // /R also has to be trimmed from the search value.
    language.parse_options(c.text + " /R" + c.text.substr(2));
    EXPECT_TRUE(s.search_string == c.search) << c.text << " gave " << ::testing::PrintToString(s.search_string);
    EXPECT_TRUE(s.replace_string == c.search) << c.text;
  }
}

TEST_F(OptionFileTest, MonoWritesTheDrawnColoursAndNoFileAnEmptyName) {
  settings.monitor_choice = 0;
  // The mono colours are put in force directly in the window colours; the save must write these
  // drawn values, 47 for each slot.
  ui->windows.colours.follow_monitor(true, settings.colour_table);
  ASSERT_EQ(save(), " C:\\PROG\\BYTELORE.CFG option file updated.");
  const std::string text = read("prog/bytelore.cfg");
  // The slot digit is followed directly by 47, so slot 0 is expected as /L047.
  for (int slot = 0; slot < 8; ++slot) EXPECT_NE(text.find("/L" + std::to_string(slot) + "47\r\n"), std::string::npos) << slot;
  EXPECT_NE(text.find("\r\n/MM\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n/F\r\n"), std::string::npos);
  // The /CS line does not match this search, because its slash is followed by C.
  EXPECT_EQ(text.find("/S"), std::string::npos) << "empty search and replace strings are left out";
  EXPECT_EQ(text.find("/R"), std::string::npos);

  restart();
  EXPECT_TRUE(option_file->read_option_file());
  EXPECT_EQ(settings.colour_table, (std::array<uint8_t, 8>{47, 47, 47, 47, 47, 47, 47, 47}));
  EXPECT_EQ(settings.monitor_choice, 0);
  EXPECT_EQ(file_name, "");
  // An empty /F value must not ask for a file to be opened.
  EXPECT_EQ(actions.opens, 0);
}

TEST_F(OptionFileTest, StartDirectoryThenPathThenTheProgramsDirectory) {
  // The three host names differ in case, so the search also has to match them without regard to
  // case.
  dir.write("start/bytelore.cfg", "/SSTART");
  dir.write("bin/BYTELORE.CFG", "/SPATH");
  dir.write("prog/ByteLore.Cfg", "/SPROG");
  struct Case {
    const char* removed;  // before the run
    const char* search;
  };
  // The removals add up: each round deletes the file that won the round before, so the next
  // directory in the order must win. In the last round only the one in PROG is left.
  for (const Case& c : {Case{nullptr, "START"}, Case{"start/bytelore.cfg", "PATH"}, Case{"bin/BYTELORE.CFG", "PROG"}}) {
    SCOPED_TRACE(c.search);
    if (c.removed != nullptr) fs::remove(dir.path() / c.removed);
    restart();
    EXPECT_TRUE(option_file->read_option_file());
    EXPECT_EQ(settings.search_string, c.search);
  }
  // Saving rewrites the one that was found, under its own host name.
  EXPECT_EQ(save(), " C:\\PROG\\BYTELORE.CFG option file updated.");
  EXPECT_TRUE(read("prog/ByteLore.Cfg").starts_with("/CCN\r\n"));
  // On a host that tells upper from lower case, a save under a newly made name would leave a
  // second file here.
  EXPECT_FALSE(fs::exists(dir.path() / "prog/bytelore.cfg"));
}

TEST_F(OptionFileTest, LineEndsBlankLinesAndSlashesInValues) {
  struct Case {
    const char* what;
    std::string text;
    const char* search;
    const char* replace;
    const char* start_codes;
  };
  // Values are cut to 20 characters and lines are taken in pieces of 89. The long line has 102
  // characters, so 13 of its q's fall into a second piece, and they must not disturb the /RZ on
  // the next line. In the NUL case 6 + 1 + 82 characters fill the first piece exactly, which puts
  // /R at the start of the second.
  const Case cases[] = {
      {"LF only, blank lines", "/SABC\n\n\n/RX\n", "ABC", "X", ""},
      {"CR LF, trailing blanks cut by the value", "/SA B  \r\n\r\n/RY\r\n", "A B", "Y", ""},
      {"a /CS value with a slash reads up to it", "/CSab/cd\r\n/SS\r\n", "S", "", "ab"},
      {"no line end at the end", "/SLAST", "LAST", "", ""},
      {"a long line in pieces", "/S" + std::string(100, 'q') + "\r\n/RZ", "qqqqqqqqqqqqqqqqqqqq", "Z", ""},
      // 89 characters a piece: the NUL cuts the first one only, and the second starts at "/R".
      {"a NUL inside the first piece of a long line",
       std::string("/SFIND") + '\0' + std::string(82, 'x') + "/RREPL\r\n", "FIND", "REPL", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("start/bytelore.cfg", c.text);
    restart();
    EXPECT_TRUE(option_file->read_option_file());
    EXPECT_EQ(settings.search_string, c.search);
    EXPECT_EQ(settings.replace_string, c.replace);
    EXPECT_EQ(settings.print_start_codes, c.start_codes);
  }
  // A value with "/" is written as it is.
  settings.print_start_codes = "ab/cd";
  ASSERT_EQ(save(), " C:\\START\\BYTELORE.CFG option file updated.");
  // The value of /CS is not escaped as the search and replace strings are, so its slash stands in
  // the file as typed.
  EXPECT_NE(read("start/bytelore.cfg").find("\r\n/CSab/cd\r\n"), std::string::npos);
}

// A save writes the file the option file's name stands for and keeps what the user made
// of it: a link still leads to it, a hard link shares the new text, mode and owner stay.
// Files that merely lie beside it (an old fixed temporary name, a link planted there by
// someone else) are never opened.
TEST_F(OptionFileTest, ASaveWritesThroughLinksAndKeepsModeOwnerAndLinks) {
  const fs::path start = dir.path() / "start";
  const auto victim = dir.write("victim.txt", "the user's own bytes\n");
  // The link lies under a name a save might use for its temporary file; writing through it would
  // change victim.txt, which is checked after each case.
  fs::create_symlink(victim, start / "bytelore.$$$");
  dir.write("start/other.$$$", "not ours");
  struct Case {
    const char* what;
    std::function<void()> make;  // makes start/bytelore.cfg
    const char* written;         // the file that must hold the new text
  };
  const Case cases[] = {
      {"a plain file", [&] { dir.write("start/bytelore.cfg", "/SOLD\r\n"); }, "start/bytelore.cfg"},
      {"a symbolic link to a file elsewhere",
       [&] {
         dir.write("real.cfg", "/SOLD\r\n");
         fs::create_symlink("../real.cfg", start / "bytelore.cfg");
       },
       "real.cfg"},
      {"a hard link",
       [&] {
         dir.write("linked.cfg", "/SOLD\r\n/SA LONGER OLD TEXT THAN THE NEW ONE IS NOT\r\n");
         fs::create_hard_link(dir.path() / "linked.cfg", start / "bytelore.cfg");
       },
       "linked.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing a symbolic link removes the link and not its target, and a missing file is no
    // error, so each case starts without the files of the one before.
    for (const char* old : {"start/bytelore.cfg", "real.cfg", "linked.cfg"}) fs::remove(dir.path() / old);
    c.make();
    const fs::path written = dir.path() / c.written;
    // Set on the file that holds the text. The mode is an uncommon one for a new file, so a save
    // that put a fresh file in place without copying the mode would show up below.
    ASSERT_EQ(chmod(written.c_str(), 0640), 0);
    // Only root may give a file to another owner, so the owner is checked only when the tests run
    // as root.
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(written.c_str(), 65534, 65534), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(written.c_str(), &before), 0);
    const bool was_link = fs::is_symlink(start / "bytelore.cfg");
    restart();
    ASSERT_EQ(save(), " C:\\START\\BYTELORE.CFG option file updated.");
    EXPECT_TRUE(read(c.written).starts_with("/CCN\r\n")) << read(c.written);
    EXPECT_TRUE(read(c.written).ends_with("/VN\r\n")) << "cut to the new length";
    EXPECT_EQ(read("start/bytelore.cfg"), read(c.written));
    EXPECT_EQ(fs::is_symlink(start / "bytelore.cfg"), was_link);
    struct stat after {};
    ASSERT_EQ(stat(written.c_str(), &after), 0);
    // The mask drops the file type bits, leaving the permissions to compare.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // For the hard link the count is 2. Replacing the name with a new file would leave 1 and part
    // the two names.
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (root) {
      EXPECT_EQ(after.st_uid, 65534u);
      EXPECT_EQ(after.st_gid, 65534u);
    }
    EXPECT_EQ(read("victim.txt"), "the user's own bytes\n");
    EXPECT_TRUE(fs::is_symlink(start / "bytelore.$$$"));
    EXPECT_EQ(read("start/other.$$$"), "not ours");
    EXPECT_TRUE(temporaries(start).empty());
  }
}

// A link that belongs to someone else (another user who may write the folder planted
// it) is not followed: the save is refused and the file it leads to keeps its bytes.
TEST_F(OptionFileTest, ALinkOfAnotherUserIsNotWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  const auto victim = dir.write("victim.txt", "the user's own bytes\n");
  const fs::path link = dir.path() / "start/bytelore.cfg";
  fs::create_symlink(victim, link);
  // lchown changes the owner of the link itself; chown would follow it and change victim.txt
  // instead.
  ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
  restart();
  EXPECT_EQ(save(), " C:\\START\\BYTELORE.CFG write protected - cannot save!");
  EXPECT_EQ(read("victim.txt"), "the user's own bytes\n");
  EXPECT_TRUE(fs::is_symlink(link));
}

// In a folder the user may not write, a writable option file is written in place. Root
// may write any folder, so as root the save runs in a child process as an ordinary user.
TEST_F(OptionFileTest, AWritableOptionFileInAReadOnlyFolderIsWrittenInPlace) {
  dir.write("start/bytelore.cfg", "/SOLD\r\n/SA LONGER OLD TEXT\r\n");
  const fs::path start = dir.path() / "start";
  const bool root = geteuid() == 0;
  if (root) {
    // The child gives up root, so it needs permission to pass through the temporary directory to
    // reach START.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(start.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((start / "bytelore.cfg").c_str(), 65534, 65534), 0);
  }
  // Without write permission on the folder no temporary file can be created beside the option
  // file, which leaves writing in place as the only way to save.
  ASSERT_EQ(chmod(start.c_str(), 0555), 0);
  const auto save_as_user = [&] {
    // The group goes first: once the user id is no longer root's, the process may not change its
    // group. Exit code 2 tells a failure here from a failed save, which is 1.
    if (root && (setegid(65534) != 0 || seteuid(65534) != 0)) _exit(2);
    restart();
    // The child's messages and test results stay in its own memory, so the outcome reaches the
    // parent only as the exit code.
    _exit(save() == " C:\\START\\BYTELORE.CFG option file updated." ? 0 : 1);
  };
  // The fast style forks from this point. The threadsafe style would start the test program again,
  // and the fixture would then build a different folder.
  GTEST_FLAG_SET(death_test_style, "fast");  // the child works in this test's folder
  EXPECT_EXIT(save_as_user(), ::testing::ExitedWithCode(0), "");
  // Write permission is given back so that the folder's contents can be removed afterwards.
  chmod(start.c_str(), 0755);
  EXPECT_TRUE(read("start/bytelore.cfg").starts_with("/CCN\r\n"));
  EXPECT_TRUE(read("start/bytelore.cfg").ends_with("/VN\r\n"));
  EXPECT_TRUE(temporaries(start).empty());
}

TEST_F(OptionFileTest, NoOptionFileIsNotReported) {
  EXPECT_FALSE(option_file->read_option_file());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(settings.search_string, "");
}

TEST_F(OptionFileTest, ReadOnlyOptionFileStaysAsItWas) {
  // The file is made after the fixture built its option file object and without a restart, so the
  // save has to look for it when it runs. There is no exception for root, although the system
  // would let root write a file with this mode.
  const auto path = dir.write("start/bytelore.cfg", "/SOLD\r\n");
  chmod(path.c_str(), 0444);
  EXPECT_EQ(save(), " C:\\START\\BYTELORE.CFG write protected - cannot save!");
  EXPECT_EQ(read("start/bytelore.cfg"), "/SOLD\r\n");
  EXPECT_TRUE(temporaries(dir.path() / "start").empty());
}

TEST_F(OptionFileTest, ADirectoryOrAFifoUnderTheNameIsNeitherReadNorReplaced) {
  // The name is found in PROG but is not a regular file, so reading reports no option file and
  // saving refuses, leaving the directory in place.
  fs::create_directories(dir.path() / "prog/bytelore.cfg");
  restart();
  EXPECT_FALSE(option_file->read_option_file());
  EXPECT_EQ(save(), " C:\\PROG\\BYTELORE.CFG write protected - cannot save!");
  EXPECT_TRUE(fs::is_directory(dir.path() / "prog/bytelore.cfg"));

  // START comes first in the search, yet the message below still names PROG: the fifo is passed
  // over. Opening it to read in the ordinary way would block, as nobody writes to it.
  ASSERT_EQ(mkfifo((dir.path() / "start/bytelore.cfg").c_str(), 0644), 0);
  restart();
  EXPECT_FALSE(option_file->read_option_file()) << "never waits on the fifo";
  EXPECT_EQ(save(), " C:\\PROG\\BYTELORE.CFG write protected - cannot save!");
  EXPECT_TRUE(fs::is_fifo(dir.path() / "start/bytelore.cfg"));
}

TEST_F(OptionFileTest, NoProgramFileAnywhereSaysSo) {
  // A separate set of doubles, with its own Ui and keyboard. The fixture's watch() does not see
  // it, so the message is read from the last presented screen.
  TestPlatform none;  // every file operation fails
  Ui bare{none.platform()};
  ProgramFiles nowhere(none.dos());
  OptionFile lost(none.dos(), settings, file_name, bare.windows.colours, nowhere, *language);
  SaveOptions saving(bare.messages, lost);
  none.keyboard.idle_limit_ms = 0;
  none.keyboard.push_char(' ');
  saving.save_options();
  EXPECT_EQ(row_text(none.console.last_presented, 21, 3, 53), " Program BYTELORE.EXE not found. Options not saved.");
}

TEST_F(OptionFileTest, LongAndGarbledFilesAreCutNotFatal) {
  std::string lines;
  // Lines run from 6 characters, as in /L00 with its line end, to 8, so 10000 of them go far past
  // the 999 that are kept and /SNEVER is never reached.
  for (int i = 0; i < 10000; ++i) lines += "/L" + std::to_string(i % 8) + std::to_string(i % 256) + "\r\n";
  lines += "/SNEVER\r\n";
  dir.write("start/bytelore.cfg", lines);
  restart();
  EXPECT_TRUE(option_file->read_option_file());
  EXPECT_EQ(settings.search_string, "") << "the text ends after 999 characters";
  EXPECT_NE(settings.colour_table, kDefaultColourTable);

  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string garbage(200000, '\0');
  for (char& c : garbage) c = static_cast<char>(rng());
  // The length 16 is given because the constructor would otherwise stop at the first NUL. The
  // garbage only has to be read without failing; the NUL text must stay last, since the checks
  // after the loop look at the settings it leaves.
  for (const std::string& text : {garbage, std::string("/S\0\0\0/RAFTER\n/VY", 16)}) {
    dir.write("start/bytelore.cfg", text);
    restart();
    EXPECT_TRUE(option_file->read_option_file());
  }
  EXPECT_EQ(settings.replace_string, "") << "a NUL ends its piece of the line";
  EXPECT_EQ(settings.case_sensitive, -1) << "the next line still counts";
}

// The hard-error handler's answers, one a call; "retry" is true. An abort unwinds.
struct AnsweringHandler final : CriticalErrorHandler {
  std::vector<char> answers;  // 'r' retry, 'g' give up, 'a' abort
  int calls = 0;
  bool retry_after_error(bool) override {
    // Once the prepared answers run out the handler gives up, so an unexpected extra failure
    // cannot lead to endless retries.
    const char a = calls < static_cast<int>(answers.size()) ? answers[static_cast<size_t>(calls)] : 'g';
    ++calls;
    // The exception leaves the save midway, so the temporary file has to be removed while the
    // stack unwinds.
    if (a == 'a') throw Unwound{};
    return a == 'r';
  }
  struct Unwound {};
};

TEST_F(OptionFileTest, AFailedWriteLeavesTheOldOptionFileAsItWas) {
  struct Case {
    const char* what;
    FaultyDos::Op op;
    std::vector<char> answers;
    bool saved;
  };
  const Case cases[] = {
      {"full disk at the write, given up", FaultyDos::Op::write, {'g'}, false},
      {"full disk at the write-out of the close", FaultyDos::Op::close, {'g'}, false},
      {"full disk, then retried after space was freed", FaultyDos::Op::write, {'r'}, true},
      {"full disk, Abort unwinds through the save", FaultyDos::Op::write, {'a'}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("start/bytelore.cfg", "/SOLD\r\n");
    restart();
    FaultyDos faulty(*dos);
    AnsweringHandler handler;
    handler.answers = c.answers;
    faulty.set_critical_error_handler(&handler);
    // One failure is set for the chosen operation, so the retry in the third case succeeds and the
    // save goes through.
    faulty.fail(c.op, 1, ENOSPC);
    ProgramFiles files(faulty);
    // Built on the faulty layer with its own ProgramFiles; the fixture's option_file works on the
    // plain one and would not meet the failure.
    OptionFile writer(faulty, settings, file_name, ui->windows.colours, files, *language);
    OptionFile::SaveOutcome outcome;
    try {
      outcome = writer.write_option_file();
    } catch (const AnsweringHandler::Unwound&) {
      // After an abort the call has returned nothing, so the result is filled in here to let the
      // checks below serve every case.
      outcome.result = OptionFile::SaveResult::write_failed;
    }
    EXPECT_EQ(handler.calls, 1) << "the failure reached the hard-error handler";
    EXPECT_EQ(faulty.failures(), 1);
    EXPECT_EQ(outcome.result, c.saved ? OptionFile::SaveResult::updated : OptionFile::SaveResult::write_failed);
    EXPECT_EQ(read("start/bytelore.cfg").starts_with("/CCN\r\n"), c.saved);
    if (!c.saved) {
      // The old text must be there in full, which rules out writing over it before the new text is
      // known to be stored.
      EXPECT_EQ(read("start/bytelore.cfg"), "/SOLD\r\n");
    }
    EXPECT_TRUE(temporaries(dir.path() / "start").empty()) << "no temporary file is left";
  }
  // And the message names the file that was not written.
  dir.write("start/bytelore.cfg", "/SOLD\r\n");
  restart();
  FaultyDos faulty(*dos);
  faulty.fail(FaultyDos::Op::close, 1, ENOSPC);
  ProgramFiles files(faulty);
  OptionFile writer(faulty, settings, file_name, ui->windows.colours, files, *language);
  // The fixture's messages are used so that watch() records the line. save() cannot be used here,
  // because its saver is tied to the fixture's own option file.
  SaveOptions saving(ui->messages, writer);
  doubles.keyboard.push_char(' ');
  saving.save_options();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), " C:\\START\\BYTELORE.CFG could not be written - options not saved!");
}

}  // namespace
}  // namespace bl::test
