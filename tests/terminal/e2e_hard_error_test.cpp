// Failed writes of the real program on a real terminal, through its own menus: a listing
// printed to LPT1 on /dev/full, and a size change and an Insert Block that would grow a
// file on a full tmpfs (where one can be mounted).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e_changes.h"
#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPromptRow = 24;  // row 25 of the program's screen
constexpr const char* kEditKeys = "F2►Hx/AS";

// Starts the program in the working directory on the file and waits for the main screen.
bool start_on(PtyHarness& pty, const std::string& file, const std::vector<std::string>& env = {}) {
  PtyHarness::Options options;
  options.env = env;
  return start_program(pty, {BYTELORE_PATH, "/F" + file, "/G0"}, file, options);
}

// Waits until the program writes the text to the terminal again, after the first `from`
// bytes of its output (the screen alone cannot tell a prompt drawn twice from one left).
bool wait_for_output(PtyHarness& pty, size_t from, const std::string& text) {
  for (int i = 0; i < 250 && pty.output().find(text, from) == std::string::npos; ++i) pty.pump(20);
  return pty.output().find(text, from) != std::string::npos;
}

TEST(EndToEnd, PrinterOnDevFullPromptsRetriesAndAbortRestoresTheTerminal) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full on this machine";
  E2eFolder folder;
  folder.add_file("small.bin", std::string(100, 'p'));
  PtyHarness pty;
  ASSERT_TRUE(start_on(pty, "SMALL.BIN", {"BYTELORE_LPT1=/dev/full"})) << pty.screen_text();
  pty.send("P");
  ASSERT_TRUE(pty.wait_for_text("Print full file")) << pty.screen_text();
  ASSERT_TRUE(pty.wait_for_text("LPT1")) << pty.screen_text();
  pty.send("P");
  ASSERT_TRUE(pty.wait_for_row(kPromptRow, " PRINTER NOT READY. ║ [R]etry │ [A]bort │")) << pty.screen_text();
  const TermCell c = pty.cell(kPromptRow, 1);
  EXPECT_EQ(c.bg, (Rgb{0xAA, 0x00, 0x00})) << to_string(c.bg);
  EXPECT_EQ(c.fg, (Rgb{0xFF, 0xFF, 0xFF})) << to_string(c.fg);
  // Two beeps 300 ms apart: two rings of the terminal's bell.
  EXPECT_TRUE(pty.wait_for_bells(2)) << "bells: " << pty.bell_count();

  pty.wait_quiet();

  // R tries the same write again; /dev/full is still full, so the prompt comes back.
  const size_t before = pty.output().size();
  pty.send("r");
  ASSERT_TRUE(wait_for_output(pty, before, "PRINTER NOT READY")) << pty.screen_text();
  pty.wait_quiet();
  EXPECT_NE(pty.row_text(kPromptRow).find(" PRINTER NOT READY."), std::string::npos) << pty.screen_text();
  EXPECT_FALSE(pty.exited());

  pty.send("a");
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  EXPECT_EQ(pty.exit_code(), 0);
  EXPECT_FALSE(pty.alt_screen());
  EXPECT_TRUE(pty.cursor_visible());
  EXPECT_EQ(pty.mouse_mode(), 0) << "the mouse reports are off again";
}

// A tmpfs of 256 KiB holding data.bin and filled to its last page; the working directory
// while it lives.
struct FullTmpfs {
  FullTmpfs() {
    char templ[] = "/tmp/bl-e2e-full-XXXXXX";
    if (mkdtemp(templ) == nullptr) return;
    root = templ;
    if (mount("tmpfs", templ, "tmpfs", 0, "size=256k") != 0) {
      why = std::strerror(errno);
      fs::remove(root);
      root.clear();
      return;
    }
    mounted = true;
    for (int i = 0; i < 8192; ++i) data += static_cast<char>('A' + i % 26);
    std::ofstream(root / "data.bin", std::ios::binary) << data;
    std::ofstream filler(root / "filler", std::ios::binary);
    const std::string chunk(4096, 'f');
    while (filler.write(chunk.data(), chunk.size()) && filler.flush()) {
    }
    old = fs::current_path();
    fs::current_path(root);
  }
  ~FullTmpfs() {
    if (!mounted) return;
    std::error_code ec;
    fs::current_path(old, ec);
    umount2(root.c_str(), MNT_DETACH);
    fs::remove(root, ec);
  }
  std::string on_disk() const {
    std::ifstream in(root / "data.bin", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path root, old;
  std::string data;
  bool mounted = false;
  std::string why;
};

// A growth the disk cannot hold is refused before anything changes, with the room it
// needs, instead of a prompt that no retry can answer; once there is room it is made.
TEST(EndToEnd, FullDiskRefusesAGrowthWithTheRoomItNeedsAndMakesItOnceThereIsRoom) {
  FullTmpfs disk;
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs (" << disk.why << "; needs root): skipped";
  PtyHarness pty;
  ASSERT_TRUE(start_on(pty, "DATA.BIN")) << pty.screen_text();

  // edit Size to 50,000,000.
  pty.send("E");
  ASSERT_TRUE(pty.wait_for_text("edit File")) << pty.screen_text();
  pty.send("S");
  pty.wait_quiet();
  pty.send(kCtrlEnd);
  pty.send("50000000\r");
  ASSERT_TRUE(pty.wait_for_text("Not enough room on the disk: this needs 49991808 more bytes")) << pty.screen_text();
  EXPECT_EQ(pty.screen_text().find("DISK NOT READY"), std::string::npos);
  pty.send(" ");
  pty.wait_quiet();
  EXPECT_EQ(disk.on_disk(), disk.data);

  // 5000 zero bytes in front of offset 2, from the Edit menu that is still open.
  pty.send("F");
  ASSERT_TRUE(pty.wait_for_row(kPromptRow, kEditKeys)) << pty.screen_text();
  pty.wait_quiet();
  const auto insert_5000 = [&] {
    pty.send(kRight);
    pty.send(kRight);
    pty.send(kIns);
    ASSERT_TRUE(pty.wait_for_text("Insert Block")) << pty.screen_text();
    pty.wait_quiet();
    pty.send(kCtrlEnd);
    pty.send("5000\r");
  };
  insert_5000();
  ASSERT_TRUE(pty.wait_for_text("Not enough room on the disk: this needs 5000 more bytes")) << pty.screen_text();
  pty.send(" ");
  pty.wait_quiet();
  EXPECT_EQ(disk.on_disk(), disk.data);

  fs::remove(disk.root / "filler");
  pty.send("\x1B[H");  // Home: the cursor back on the first byte
  insert_5000();
  std::string expected = disk.data;
  expected.insert(2, 5000, '\0');
  ASSERT_TRUE(pty.wait_for_text("│41 42 00 00")) << pty.screen_text();
  EXPECT_EQ(disk.on_disk(), expected);

  pty.send("\x1B[21~");  // F10
  pty.wait_quiet();
  pty.send("X");
  ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  pty.wait_quiet();
  pty.send("\r");
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  EXPECT_EQ(pty.exit_code(), 0);
  EXPECT_EQ(disk.on_disk(), expected);
}

// Abort in the middle of a move: the move writes into a hole of a sparse file on a nearly
// full disk, so it fails part-way, after the size change. The program ends saying on standard
// error how the file is left; a file left part-way gives status 1.
TEST(EndToEnd, AbortInTheMiddleOfAMoveSaysHowTheFileIsLeft) {
  FullTmpfs disk;
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs (" << disk.why << "; needs root): skipped";
  fs::remove(disk.root / "filler");
  // The tail ends inside its last page, so that the 100 bytes more need no new page.
  const std::string head(64 << 10, 'h'), tail((64 << 10) - 200, 't');
  {
    std::ofstream sparse(disk.root / "data.bin", std::ios::binary | std::ios::trunc);
    sparse << head;
    sparse.seekp(192 << 10);  // a hole of 128 KiB between the two
    sparse << tail;
  }
  {
    std::ofstream filler(disk.root / "filler", std::ios::binary);
    const std::string chunk(4096, 'f');
    while (filler.write(chunk.data(), chunk.size()) && filler.flush()) {
    }
  }
  // Room for the 100 bytes the size check asks for, not for the hole the move fills.
  fs::resize_file(disk.root / "filler", fs::file_size(disk.root / "filler") - (16 << 10));
  PtyHarness pty;
  ASSERT_TRUE(start_on(pty, "DATA.BIN")) << pty.screen_text();
  pty.send("E");
  ASSERT_TRUE(pty.wait_for_text("edit File")) << pty.screen_text();
  pty.send("F");
  ASSERT_TRUE(pty.wait_for_row(kPromptRow, kEditKeys)) << pty.screen_text();
  pty.wait_quiet();
  pty.send(kIns);
  ASSERT_TRUE(pty.wait_for_text("Insert Block")) << pty.screen_text();
  pty.wait_quiet();
  pty.send(kCtrlEnd);
  pty.send("100\r");
  ASSERT_TRUE(pty.wait_for_row(kPromptRow, "    DISK NOT READY. ║ [R]etry │ [A]bort │")) << pty.screen_text();
  pty.send("a");
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  EXPECT_FALSE(pty.alt_screen());
  EXPECT_EQ(pty.mouse_mode(), 0);
  std::string shell;  // the rows joined: the message wraps
  for (int row = 0; row < pty.rows(); ++row) shell += pty.row_text(row);
  EXPECT_NE(shell.find("bytelore: Insert Block of 100 bytes at 0 was cut short by Abort"), std::string::npos) << shell;
  std::string before = head + std::string(128 << 10, '\0') + tail, after = before;
  after.insert(0, 100, '\0');
  const std::string state = file_state(disk.on_disk(), before, after);
  std::printf("[ figure ] Abort in the middle of the move left the file %s\n", state.c_str());
  if (shell.find("part-way") != std::string::npos || shell.find("next start") != std::string::npos) {
    EXPECT_EQ(pty.exit_code(), 1) << shell;
    EXPECT_NE(state, "after");
  } else {
    EXPECT_EQ(pty.exit_code(), 0) << shell;
    EXPECT_EQ(state, shell.find("taken back") != std::string::npos ? "before" : "after") << shell;
  }
}

}  // namespace
}  // namespace bl::test
