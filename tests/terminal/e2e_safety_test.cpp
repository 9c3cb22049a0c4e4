// The real program in a pseudo-terminal where the user's files are at stake: nothing the
// user owns is erased, overwritten or written through a planted link, and nothing freezes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

namespace fs = std::filesystem;

// A folder the program starts in, with HOME and the state folder inside it.
struct SafetyFolder : E2eFolder {
  SafetyFolder() : E2eFolder("bs") { fs::create_directories(path / "home"); }
  PtyHarness::Options options() const {
    PtyHarness::Options o;
    o.env = {"HOME=" + (path / "home").string(), "XDG_STATE_HOME=" + (path / "home/state").string()};
    return o;
  }
  bool start(PtyHarness& pty, std::vector<std::string> args, std::string_view ready = "setUp") const {
    args.insert(args.begin(), BYTELORE_PATH);
    return start_program(pty, args, ready, options());
  }
};

// `bytelore ARGS` with standard output and error in files of the folder, without a shell
// between (names may hold any byte).
struct RunResult {
  int status = -1;
  std::string out, err;
};
RunResult run_binary(const SafetyFolder& folder, std::vector<std::string> args, std::vector<std::string> env = {}) {
  args.insert(args.begin(), BYTELORE_PATH);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open((folder.path / "run.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open((folder.path / "run.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("HOME", (folder.path / "home").c_str(), 1);
    for (std::string& e : env) putenv(e.data());
    execv(argv[0], argv.data());
    _exit(127);
  }
  RunResult r;
  int raw = 0;
  if (waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
  r.out = folder.read("run.out");
  r.err = folder.read("run.err");
  return r;
}

TEST(EndToEndSafety, AFileNamedAsABackupIsNeverOfferedForErasing) {
  SafetyFolder folder;
  const std::string data = "the archive the user keeps";
  folder.add_file("archive.bk!", data);
  PtyHarness pty;
  ASSERT_TRUE(folder.start(pty, {"archive.bk!", "/G0"}, "ARCHIVE.BK!")) << pty.screen_text();
  // Backup before edit copies the file onto itself: nothing is made.
  pty.send("EB");
  ASSERT_TRUE(pty.wait_for_text("already exists")) << pty.screen_text();
  pty.send(" ");
  pty.wait_quiet();
  pty.send(" ");
  pty.wait_quiet();
  pty.send("\x1B");
  pty.wait_quiet();
  pty.send("X");
  ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  EXPECT_EQ(pty.screen_text().find("Erase Backup"), std::string::npos) << pty.screen_text();
  pty.send("\r");  // the bar is on Return to DOS
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  EXPECT_EQ(folder.read("archive.bk!"), data);
}

// The listing never goes into the file being printed, whatever name leads there: a link
// as the listing file, a second hard link, a device variable naming it.
TEST(EndToEndSafety, AListingIntoTheOpenFileIsRefused) {
  struct Case {
    const char* what;
    const char* output;  // the /T option
    bool symlink, hard_link, variable;
  };
  const Case cases[] = {
      {"the listing file a symbolic link to it", "/T7", true, false, false},
      {"the listing file a hard link to it", "/T7", false, true, false},
      {"BYTELORE_LPT1 naming it", "/T0", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SafetyFolder folder;
    fs::copy_file(BYTELORE_PATH, folder.path / "bytelore");
    std::string data(1000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    folder.add_file("sample.bin", data);
    if (c.symlink) fs::create_symlink("sample.bin", folder.path / "bytelore.prn");
    if (c.hard_link) fs::create_hard_link(folder.path / "sample.bin", folder.path / "bytelore.prn");
    PtyHarness::Options options = folder.options();
    if (c.variable) options.env.push_back("BYTELORE_LPT1=" + (folder.path / "sample.bin").string());
    PtyHarness pty;
    ASSERT_TRUE(start_program(pty, {(folder.path / "bytelore").string(), "/Fsample.bin", "/G0", c.output},
                              "SAMPLE.BIN", options))
        << pty.screen_text();
    pty.send("P");
    ASSERT_TRUE(pty.wait_for_text("Print full file")) << pty.screen_text();
    pty.send("P");
    EXPECT_TRUE(pty.wait_for_text("the file printed")) << pty.screen_text();
    EXPECT_EQ(pty.screen_text().find("Printing Complete"), std::string::npos) << pty.screen_text();
    EXPECT_EQ(folder.read("sample.bin"), data);
  }
}

// A device that stops taking data: after a few seconds without progress the printer's
// prompt; Retry waits again and, once the reader reads, the listing ends whole.
TEST(EndToEndSafety, APrinterThatStallsPromptsAndRetryFinishesTheListing) {
  SafetyFolder folder;
  folder.add_file("big.bin", std::string(20000, 'b'));
  const fs::path fifo = folder.path / "printer";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PtyHarness::Options options = folder.options();
  options.env.push_back("BYTELORE_LPT1=" + fifo.string());
  PtyHarness pty;
  ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, "/Fbig.bin", "/G0", "/T0"}, "BIG.BIN", options)) << pty.screen_text();
  pty.send("P");
  ASSERT_TRUE(pty.wait_for_text("Print full file")) << pty.screen_text();
  pty.send("P");
  ASSERT_TRUE(pty.wait_for_text("PRINTER NOT READY", 20000)) << pty.screen_text();
  std::string printed;
  const auto drain = [&] {
    char buf[65536];
    for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) printed.append(buf, static_cast<size_t>(n));
  };
  drain();
  pty.send("r");
  for (int i = 0; i < 500 && pty.screen_text().find("Printing Complete") == std::string::npos; ++i) {
    drain();
    pty.pump(20);
  }
  drain();
  EXPECT_NE(pty.screen_text().find("Printing Complete"), std::string::npos) << pty.screen_text();
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), '\x0C') << "the listing ended with its form feed";
  EXPECT_NE(printed.find("  19984  62 62 62"), std::string::npos) << "the last line is there";
  close(reader);
}

// An output that cannot be opened says why: a fifo that nobody reads is not ready.
TEST(EndToEndSafety, AnOutputWithoutReaderSaysItIsNotReady) {
  SafetyFolder folder;
  folder.add_file("small.bin", "small");
  const fs::path fifo = folder.path / "printer";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PtyHarness::Options options = folder.options();
  options.env.push_back("BYTELORE_LPT1=" + fifo.string());
  PtyHarness pty;
  ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, "/Fsmall.bin", "/G0", "/T0"}, "SMALL.BIN", options))
      << pty.screen_text();
  pty.send("P");
  ASSERT_TRUE(pty.wait_for_text("Print full file")) << pty.screen_text();
  pty.send("P");
  EXPECT_TRUE(pty.wait_for_text("Cannot print to LPT1 - not ready, nothing takes the data.")) << pty.screen_text();
}

// A device name or a name leading to a device is refused as the current file, and the
// program goes on taking keys: nothing ever waits in a read of a port or a fifo.
TEST(EndToEndSafety, DevicesAreRefusedAsTheCurrentFile) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;  // "NAME=" + the folder + value
  };
  const Case cases[] = {
      {"COM1 naming a fifo", {"/FCOM1"}, {"BYTELORE_COM1=/pipe"}},
      {"LPT1 naming a plain file", {"/FLPT1"}, {"BYTELORE_LPT1=/plain.bin"}},
      {"COM2 as it is", {"/FCOM2"}, {}},
      {"a symbolic link to a fifo", {"link"}, {}},
      {"a hard link to a fifo", {"hard"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SafetyFolder folder;
    ASSERT_EQ(mkfifo((folder.path / "pipe").c_str(), 0666), 0);
    fs::create_symlink("pipe", folder.path / "link");
    fs::create_hard_link(folder.path / "pipe", folder.path / "hard");
    folder.add_file("plain.bin", "plain bytes");
    PtyHarness::Options options = folder.options();
    for (const std::string& e : c.env) {
      const size_t eq = e.find('=');
      options.env.push_back(e.substr(0, eq + 1) + folder.path.string() + e.substr(eq + 1));
    }
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), BYTELORE_PATH);
    args.push_back("/G0");
    PtyHarness pty;
    ASSERT_TRUE(pty.start(args, options));
    EXPECT_TRUE(pty.wait_for_text(" Invalid File Name! - ")) << pty.screen_text();
    pty.send(" ");
    pty.wait_quiet();
    pty.send("X");
    ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
    pty.send("\r");
    EXPECT_TRUE(pty.wait_exit()) << pty.screen_text();
    EXPECT_EQ(folder.read("plain.bin"), "plain bytes");
  }
}

// Saved options name the file and folder by the host's own names, so that an alias taken
// over by a newer file or folder does not open that one on the next start.
TEST(EndToEndSafety, SavedOptionsOpenTheSameFileAfterTheFolderChanged) {
  SafetyFolder folder;
  fs::copy_file(BYTELORE_PATH, folder.path / "bytelore");  // the option file is made beside it
  folder.add_file("Long Folder Name/Read Me First.txt", "FIRST CONTENT");
  PtyHarness pty;
  ASSERT_TRUE(start_program(pty, {(folder.path / "bytelore").string(), "Long Folder Name/Read Me First.txt", "/G0"},
                            "= Read Me First.txt", folder.options()))
      << pty.screen_text();
  ASSERT_TRUE(pty.wait_for_text("LONGFO~1")) << pty.screen_text();
  pty.send("X");
  ASSERT_TRUE(pty.wait_for_text("save Options")) << pty.screen_text();
  pty.send("O");
  ASSERT_TRUE(pty.wait_for_text("option file updated")) << pty.screen_text();
  pty.send(" ");
  pty.wait_quiet();
  pty.send("R");
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  const std::string saved = folder.read("bytelore.cfg");
  EXPECT_NE(saved.find("\\Long Folder Name\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("/FRead Me First.txt\r\n"), std::string::npos) << saved;

  // Names that sort first now take the aliases the saved ones had.
  folder.add_file("Long Folder Alpha/Read Me First.txt", "OTHER FOLDER");
  folder.add_file("Long Folder Name/Read Me Alpha.txt", "ALPHA CONTENT");
  PtyHarness again;
  ASSERT_TRUE(start_program(again, {(folder.path / "bytelore").string()}, "setUp", folder.options()))
      << again.screen_text();
  EXPECT_TRUE(again.wait_for_text("= Read Me First.txt")) << again.screen_text();
  again.send("V");
  EXPECT_TRUE(again.wait_for_text("FIRST CONTENT")) << again.screen_text();
  EXPECT_EQ(again.screen_text().find("ALPHA CONTENT"), std::string::npos) << again.screen_text();
  EXPECT_EQ(again.screen_text().find("OTHER FOLDER"), std::string::npos) << again.screen_text();
}

// `--list` of a folder says so; a name with a backslash is listed; a name's control
// characters never reach standard error raw.
TEST(EndToEndSafety, ListRefusesAFolderListsAnyNameAndEscapesNamesInMessages) {
  SafetyFolder folder;
  folder.add_file("dir/inside.bin", "not this one");
  for (const std::string given : {"dir/", "dir"}) {
    const RunResult dir = run_binary(folder, {"--list", (folder.path / given).string()});
    EXPECT_EQ(dir.status, 1) << given;
    EXPECT_EQ(dir.out, "") << given;
    EXPECT_NE(dir.err.find(given + ": is a folder"), std::string::npos) << dir.err;
  }

  folder.add_file("a\\b.bin", "backslashed");
  const RunResult backslash = run_binary(folder, {"--list", (folder.path / "a\\b.bin").string()});
  EXPECT_EQ(backslash.status, 0) << backslash.err;
  EXPECT_NE(backslash.out.find("|backslashed"), std::string::npos) << backslash.out;

  const std::string hostile = "\x1BP+q544e\x1B\\\x1B]0;owned\x07.bin";
  const RunResult missing = run_binary(folder, {"--list", (folder.path / hostile).string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err.find('\x1B'), std::string::npos) << missing.err;
  EXPECT_EQ(missing.err.find('\x07'), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("\\x1BP+q544e"), std::string::npos) << missing.err;
}

// To a terminal the listing's control bytes are glyphs (here with the printer's control
// characters passed through, which a file receives raw): the terminal's title stays.
TEST(EndToEndSafety, ListToATerminalNeverWritesControlBytesRaw) {
  SafetyFolder folder;
  const std::string data = "\x1B]0;owned\x07 and \x9B" "2J";
  folder.add_file("title.bin", data);
  PtyHarness::Options options = folder.options();
  options.env.push_back("BLOR=/CCY");
  PtyHarness pty;
  ASSERT_TRUE(pty.start({BYTELORE_PATH, "--list", (folder.path / "title.bin").string()}, options));
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  pty.pump(50);
  EXPECT_EQ(pty.exit_code(), 0);
  EXPECT_EQ(pty.title(), "");
  EXPECT_NE(pty.screen_text().find("←]0;owned•"), std::string::npos) << pty.screen_text();

  const RunResult to_file = run_binary(folder, {"--list", (folder.path / "title.bin").string()}, {"BLOR=/CCY"});
  EXPECT_EQ(to_file.status, 0);
  EXPECT_NE(to_file.out.find("\x1B]0;owned\x07"), std::string::npos) << "byte for byte into a file";
}

// save Options through the real program: a name planted beside the option file is never
// written, and the option file's links, mode and other names stay what they were.
TEST(EndToEndSafety, SaveOptionsWritesOnlyTheOptionFileAndKeepsItsLinks) {
  struct Case {
    const char* what;
    bool symlink, hard_link;
  };
  const Case cases[] = {
      {"a plain option file", false, false},
      {"the option file a symbolic link", true, false},
      {"the option file a hard link", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SafetyFolder folder;
    fs::copy_file(BYTELORE_PATH, folder.path / "bytelore");
    folder.add_file("home/.bashrc", "the victim's own lines\n");
    fs::create_symlink(folder.path / "home/.bashrc", folder.path / "bytelore.$$$");
    const std::string real = c.symlink || c.hard_link ? "real.cfg" : "bytelore.cfg";
    folder.add_file(real, "/SOLD\r\n");
    ASSERT_EQ(chmod((folder.path / real).c_str(), 0640), 0);
    if (c.symlink) fs::create_symlink("real.cfg", folder.path / "bytelore.cfg");
    if (c.hard_link) fs::create_hard_link(folder.path / "real.cfg", folder.path / "bytelore.cfg");
    PtyHarness pty;
    ASSERT_TRUE(start_program(pty, {(folder.path / "bytelore").string(), "/G0"}, "setUp", folder.options()))
        << pty.screen_text();
    pty.send("X");
    ASSERT_TRUE(pty.wait_for_text("save Options")) << pty.screen_text();
    pty.send("O");
    ASSERT_TRUE(pty.wait_for_text("option file updated")) << pty.screen_text();
    pty.send(" ");
    pty.wait_quiet();
    pty.send("R");
    ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
    EXPECT_EQ(folder.read("home/.bashrc"), "the victim's own lines\n");
    EXPECT_TRUE(fs::is_symlink(folder.path / "bytelore.$$$"));
    EXPECT_TRUE(folder.read(real).starts_with("/CCN\r\n")) << folder.read(real);
    EXPECT_EQ(folder.read("bytelore.cfg"), folder.read(real));
    EXPECT_EQ(fs::is_symlink(folder.path / "bytelore.cfg"), c.symlink);
    struct stat st {};
    ASSERT_EQ(stat((folder.path / real).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_nlink, c.hard_link ? 2u : 1u);
    for (const auto& e : fs::directory_iterator(folder.path))
      EXPECT_FALSE(e.path().filename().string().starts_with(".bytelore")) << e.path();
  }
}

time_t local_time(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// A date or time left as it is changes nothing (also where the stamp cannot hold the
// file's real date); an impossible one is refused with a message; the years 2080-2107
// show with four digits and read back to themselves.
TEST(EndToEndSafety, DatesAndTimesChangeOnlyWhenChangedAndOnlyToRealOnes) {
  struct Case {
    const char* what;
    int year;
    std::string keys;     // in the Edit menu
    const char* message;  // shown, or nullptr
    const char* shown;    // the panel's date
    int new_year = 0;     // the date typed is 12-31 of this year; 0: nothing changes
  };
  const Case cases[] = {
      {"an unchanged date of 1975", 1975, "D\r", nullptr, "01-01-80"},
      {"an unchanged time of 1975", 1975, "T\r", nullptr, "01-01-80"},
      {"an unchanged date of 2107", 2107, "D\r", nullptr, "03-04-2107"},
      {"30 February", 2024, std::string("D") + kCtrlEnd + "02-30-23\r", "There is no such date: 02-30-23", "03-04-24"},
      {"month 13", 2024, std::string("D") + kCtrlEnd + "13-01-24\r", "There is no such date: 13-01-24", "03-04-24"},
      {"24:00", 2024, std::string("T") + kCtrlEnd + "24:00\r", "There is no such time: 24:00", "03-04-24"},
      {"25:61", 2024, std::string("T") + kCtrlEnd + "25:61\r", "There is no such time: 25:61", "03-04-24"},
      {"a year past 2079 typed", 2024, std::string("D") + kCtrlEnd + "12-31-2090\r", nullptr, "12-31-2090", 2090},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SafetyFolder folder;
    folder.add_file("dated.bin", "dated");
    const time_t when = local_time(c.year, 3, 4, 5, 6);
    const utimbuf times{when, when};
    ASSERT_EQ(utime((folder.path / "dated.bin").c_str(), &times), 0);
    PtyHarness pty;
    ASSERT_TRUE(folder.start(pty, {"dated.bin", "/G0"}, "DATED.BIN")) << pty.screen_text();
    if (c.new_year == 0) {
      EXPECT_TRUE(pty.wait_for_text(std::string("Date═►") + c.shown)) << pty.screen_text();
    }
    pty.send("E");
    ASSERT_TRUE(pty.wait_for_text("Backup before edit")) << pty.screen_text();
    pty.send(c.keys);
    if (c.message != nullptr) {
      EXPECT_TRUE(pty.wait_for_text(c.message)) << pty.screen_text();
      pty.send(" ");
    }
    pty.wait_quiet();
    // A change may take a while (its journal is synced): the closed menu and then the
    // panel are waited for, not a pause in the output.
    pty.send("\x1B");
    EXPECT_TRUE(pty.wait_for_text_gone("Backup before edit")) << pty.screen_text();
    EXPECT_TRUE(pty.wait_for_text(std::string("Date═►") + c.shown)) << pty.screen_text();
    pty.send("X");
    ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
    pty.send("\r");
    ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
    struct stat st {};
    ASSERT_EQ(stat((folder.path / "dated.bin").c_str(), &st), 0);
    const time_t expected = c.new_year != 0 ? local_time(c.new_year, 12, 31, 5, 6) : when;
    EXPECT_EQ(st.st_mtime, expected) << "the file's date and time are as they were, or as typed";
    EXPECT_EQ(folder.read("dated.bin"), "dated");
  }
}

}  // namespace
}  // namespace bl::test
