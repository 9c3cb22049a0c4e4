// Signals sent to the real program on a real terminal: every signal that ends it gives the
// terminal back; a hang-up or termination in the middle of a long change lets the change
// finish first; suspend and continue give the terminal to the shell and take it back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_changes.h"
#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

namespace fs = std::filesystem;

// The state letter of a process in /proc ('T' stopped, 'S' sleeping, ...).
char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

TEST(EndToEndSignals, EverySignalThatEndsTheProgramGivesTheTerminalBack) {
  const rlimit no_core{0, 0};  // no core files in the test's folder
  setrlimit(RLIMIT_CORE, &no_core);
  for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGUSR1}) {
    E2eFolder folder{"bl-e2e-sig-"};
    folder.add_file("data.bin", std::string(1000, 'd'));
    PtyHarness pty;
    ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, "data.bin", "/G0"}, "DATA.BIN")) << strsignal(sig);
    ASSERT_TRUE(pty.alt_screen());
    ASSERT_NE(pty.mouse_mode(), 0);
    ASSERT_TRUE(palette_is_vga(pty));
    pty.kill_child(sig);
    ASSERT_TRUE(pty.wait_exit()) << strsignal(sig);
    EXPECT_EQ(pty.exit_signal(), sig) << strsignal(sig);
    EXPECT_TRUE(terminal_given_back(pty)) << strsignal(sig) << ": alternate screen " << pty.alt_screen()
                                          << ", cursor " << pty.cursor_visible() << ", mouse " << pty.mouse_mode()
                                          << ", palette changed:" << palette_changes(pty);
    EXPECT_NE(pty.output().rfind("\x1B[?1049l"), std::string::npos) << strsignal(sig);
    EXPECT_EQ(folder.read("data.bin"), std::string(1000, 'd')) << strsignal(sig);
  }
}

// A hang-up or termination while a change of a 64 MiB file runs: the change finishes
// (nothing can take it back yet), then the program ends with the signal's status.
TEST(EndToEndSignals, HangupOrTerminationDuringALongChangeLeavesTheFileBeforeOrAfter) {
  const std::string before = large_text(1);
  for (const Change& change : large_changes()) {
    const std::string name = change.name;
    if (name != "Insert Block" && name != "Delete Block" && name != "Upper case" && name != "Search and Replace")
      continue;
    const std::string after = change.after(before);
    for (const int sig : {SIGHUP, SIGTERM}) {
      E2eFolder folder{"bl-e2e-sig-"};
      folder.add_file(kChangeFile, before);
      PtyHarness pty;
      ASSERT_TRUE(start_change(pty, change)) << name << "\n" << pty.screen_text();
      pty.send(change.start);
      pty.pump(20);  // into the change
      pty.kill_child(sig);
      ASSERT_TRUE(pty.wait_exit(60000)) << name << ", " << strsignal(sig);
      EXPECT_EQ(pty.exit_signal(), sig) << name;
      EXPECT_TRUE(terminal_given_back(pty)) << name << ", " << strsignal(sig);
      const std::string state = file_state(file_bytes(kChangeFile), before, after);
      EXPECT_TRUE(state == "after" || state == "before") << name << ", " << strsignal(sig) << ": " << state;
      std::printf("[ figure ] %s, %s: the file is the one %s the change\n", name.c_str(), strsignal(sig),
                  state.c_str());
    }
  }
}

// No signal that ends the program leaves a half-made backup copy beside the file: a
// noted one stops the copy, one that ends it at once removes the copy on the way out.
TEST(EndToEndSignals, ASignalDuringTheBackupCopyLeavesNoTemporaryFile) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  for (const int sig : {SIGTERM, SIGQUIT}) {
    E2eFolder folder{"bl-e2e-sig-"};
    write_long_file((folder.path / kChangeFile).string(), 8, 2);  // 512 MiB: the copy takes a while
    PtyHarness pty;
    ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, kChangeFile, "/G0"}, "BIG.BIN")) << pty.screen_text();
    pty.send("E");
    ASSERT_TRUE(pty.wait_for_text("Backup before edit")) << pty.screen_text();
    pty.wait_quiet();
    pty.send("B");
    bool copying = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!copying && std::chrono::steady_clock::now() < deadline) {
      pty.pump(2);
      for (const auto& entry : fs::directory_iterator(folder.path))
        copying = copying || entry.path().filename().string().rfind(".bytelore-copy-", 0) == 0;
    }
    EXPECT_TRUE(copying) << strsignal(sig) << ": the copy was never seen running";
    pty.kill_child(sig);
    ASSERT_TRUE(pty.wait_exit(30000)) << strsignal(sig);
    EXPECT_EQ(pty.exit_signal(), sig);
    EXPECT_TRUE(terminal_given_back(pty)) << strsignal(sig);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{kChangeFile}) << strsignal(sig);
  }
}

// A count changes nothing: a termination stops it where it is, and its result is never
// shown.
TEST(EndToEndSignals, TerminationStopsALongCount) {
  E2eFolder folder{"bl-e2e-sig-"};
  write_long_file((folder.path / kChangeFile).string(), 8, 4);  // 512 MiB
  PtyHarness pty;
  ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, kChangeFile, "/G0", "/SNEEDLE"}, "BIG.BIN")) << pty.screen_text();
  pty.send("V");
  ASSERT_TRUE(pty.wait_for_text("SEARCH FOR")) << pty.screen_text();
  pty.wait_quiet();
  const size_t before = pty.output().size();
  pty.send("\x1B[17~");  // F6: count
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pty.output().find("Please", before) == std::string::npos && std::chrono::steady_clock::now() < deadline)
    pty.pump(2);
  ASSERT_NE(pty.output().find("Please", before), std::string::npos) << "the count never began";
  pty.kill_child(SIGTERM);
  ASSERT_TRUE(pty.wait_exit(30000));
  EXPECT_EQ(pty.exit_signal(), SIGTERM);
  EXPECT_TRUE(terminal_given_back(pty));
  EXPECT_EQ(pty.output().find("occurs", before), std::string::npos) << "the count was shown";
}

// Beyond the file-size limit (ulimit -f) a write fails and is reported like any other
// failed write; the limit's signal does not end the program half-way through a change.
TEST(EndToEndSignals, TheFileSizeLimitIsAFailedWriteNotTheEnd) {
  E2eFolder folder{"bl-e2e-sig-"};
  folder.add_file("low.txt", large_text(5).substr(0, 2 << 20));
  PtyHarness pty;
  const std::string command = "ulimit -f 1024; exec " + std::string(BYTELORE_PATH) + " low.txt /G0";  // 512 KiB
  ASSERT_TRUE(start_program(pty, {"/bin/sh", "-c", command}, "LOW.TXT")) << pty.screen_text();
  pty.send("E");
  ASSERT_TRUE(pty.wait_for_text("edit File")) << pty.screen_text();
  pty.send("G");
  ASSERT_TRUE(pty.wait_for_text("Upper case the file")) << pty.screen_text();
  pty.send("U");
  ASSERT_TRUE(pty.wait_for_text("Global Modify stopped")) << pty.screen_text();
  EXPECT_FALSE(pty.exited());
  pty.send(" ");
  pty.wait_quiet();
  pty.send("\x1B");
  pty.wait_quiet();
  pty.send("\x1B");
  ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  pty.wait_quiet();
  pty.send("\r");
  ASSERT_TRUE(pty.wait_exit());
  EXPECT_EQ(pty.exit_code(), 0) << strsignal(pty.exit_signal());
  EXPECT_TRUE(terminal_given_back(pty));
}

// Ctrl+Z and an outside SIGTSTP under a shell with job control: the terminal goes back to
// the shell as at exit (no mouse reports, normal screen); fg takes it again and redraws.
TEST(EndToEndSignals, SuspendGivesTheTerminalToTheShellAndFgRedraws) {
  E2eFolder folder{"bl-e2e-sig-"};
  folder.add_file("data.bin", std::string(1000, 's'));
  PtyHarness pty;
  PtyHarness::Options options;
  options.env = {"PS1=$ ", "HOME=" + folder.path.string(), "XDG_STATE_HOME=" + folder.path.string()};
  ASSERT_TRUE(pty.start({"/bin/bash", "--norc", "--noprofile", "-i"}, options));
  ASSERT_TRUE(pty.wait_for_text("$")) << pty.screen_text();
  pty.send(std::string(BYTELORE_PATH) + " data.bin /G0\r");
  if (pty.wait_for_text("Help WILL NOT be available", 1500)) pty.send(" ");
  ASSERT_TRUE(pty.wait_for_text("DATA.BIN")) << pty.screen_text();
  pty.wait_quiet();

  auto program_pid = [&] {
    std::ifstream in("/proc/" + std::to_string(pty.pid()) + "/task/" + std::to_string(pty.pid()) + "/children");
    pid_t pid = -1;
    in >> pid;
    return pid;
  };
  const pid_t program = program_pid();
  ASSERT_GT(program, 0);

  // The shell's screen keeps the earlier reports: the next one is one more.
  auto wait_for_stopped = [&](int count) {
    for (int i = 0; i < 250; ++i) {
      const std::string text = pty.screen_text();
      int n = 0;
      for (size_t at = text.find("Stopped"); at != std::string::npos; at = text.find("Stopped", at + 1)) ++n;
      if (n >= count) return true;
      pty.pump(20);
    }
    return false;
  };
  const std::vector<std::pair<std::string, int>> suspends = {{"Ctrl+Z", 0}, {"SIGTSTP", SIGTSTP}};
  int stops = 0;
  for (const auto& [how, sig] : suspends) {
    ASSERT_TRUE(pty.alt_screen()) << how;
    ASSERT_NE(pty.mouse_mode(), 0) << how;
    if (sig == 0) pty.send("\x1A");
    else ::kill(program, sig);
    ASSERT_TRUE(wait_for_stopped(++stops)) << how << "\n" << pty.screen_text();
    EXPECT_EQ(process_state(program), 'T') << how;
    EXPECT_TRUE(terminal_given_back(pty)) << how << ": alternate screen " << pty.alt_screen() << ", mouse "
                                          << pty.mouse_mode() << ", palette changed:" << palette_changes(pty);
    pty.send("fg\r");
    ASSERT_TRUE(pty.wait_for_text("setUp")) << how << "\n" << pty.screen_text();
    pty.wait_quiet();
    EXPECT_TRUE(pty.alt_screen()) << how;
    EXPECT_NE(pty.mouse_mode(), 0) << how;
    EXPECT_TRUE(palette_is_vga(pty)) << how << ": the palette is set again";
    EXPECT_NE(pty.screen_text().find("DATA.BIN"), std::string::npos) << how << ": redrawn\n" << pty.screen_text();
  }

  pty.send("\x1B");
  ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  pty.wait_quiet();
  pty.send("\r");
  for (int i = 0; i < 250 && pty.alt_screen(); ++i) pty.pump(20);
  pty.send("echo \"status=$?\"\r");  // of fg: the program's own
  ASSERT_TRUE(pty.wait_for_text("status=0")) << pty.screen_text();
  EXPECT_TRUE(terminal_given_back(pty));
  pty.send("exit\r");
  EXPECT_TRUE(pty.wait_exit());
}

// A thousand SIGTSTP and SIGCONT in a row (here without a shell to stop for): no key
// comes of them, nothing freezes, and the terminal is whole afterwards.
TEST(EndToEndSignals, AThousandSuspendsAndContinuesInARow) {
  E2eFolder folder{"bl-e2e-sig-"};
  folder.add_file("data.bin", std::string(1000, 'c'));
  PtyHarness pty;
  ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, "data.bin", "/G0"}, "DATA.BIN")) << pty.screen_text();
  // Below the top row, whose clock runs on.
  auto below_the_clock = [&] {
    std::string rows;
    for (int row = 1; row < pty.rows(); ++row) rows += pty.row_text(row) + "\n";
    return rows;
  };
  const std::string screen = below_the_clock();
  for (int i = 0; i < 1000; ++i) {
    pty.kill_child(SIGTSTP);
    pty.kill_child(SIGCONT);
    if (i % 50 == 0) pty.pump(0);
  }
  pty.wait_quiet(300, 20000);
  ASSERT_FALSE(pty.exited());
  EXPECT_NE(process_state(pty.pid()), 'T');
  EXPECT_EQ(below_the_clock(), screen) << "no key was taken, the screen is whole";
  EXPECT_TRUE(pty.alt_screen());
  EXPECT_NE(pty.mouse_mode(), 0);
  pty.send("x");
  ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  pty.wait_quiet();
  pty.send("\r");
  ASSERT_TRUE(pty.wait_exit());
  EXPECT_EQ(pty.exit_code(), 0);
  EXPECT_TRUE(terminal_given_back(pty)) << "alternate screen " << pty.alt_screen() << ", cursor "
                                        << pty.cursor_visible() << ", mouse " << pty.mouse_mode();
}

// Quitting while SIGTSTP keeps coming never crashes (ncurses' own suspend handler once
// stayed behind the deleted screen).
TEST(EndToEndSignals, SuspendsDuringTheQuitDoNotCrashIt) {
  for (int run = 0; run < 10; ++run) {
    E2eFolder folder{"bl-e2e-sig-"};
    folder.add_file("data.bin", std::string(1000, 'q'));
    PtyHarness pty;
    ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, "data.bin", "/G0"}, "DATA.BIN")) << pty.screen_text();
    pty.send("x");
    ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
    pty.wait_quiet();
    pty.send("\r");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pty.exited() && std::chrono::steady_clock::now() < end) {
      pty.kill_child(SIGTSTP);
      pty.pump(0);
    }
    ASSERT_TRUE(pty.wait_exit()) << "run " << run;
    EXPECT_EQ(pty.exit_signal(), 0) << "run " << run << ": " << strsignal(pty.exit_signal());
    EXPECT_EQ(pty.exit_code(), 0) << "run " << run;
  }
}

}  // namespace
}  // namespace bl::test
