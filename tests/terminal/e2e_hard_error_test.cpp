// Failed writes in the real program on a real terminal: a printer port on /dev/full and
// a file on a full tmpfs (where one can be mounted). The write comes from write_probe's
// Ctrl+W, which appends 5000 bytes to BYTELORE_PROBE_TARGET.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "pty_harness.h"

namespace bl::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWrite = "\x17";  // Ctrl+W
constexpr int kPromptRow = 24;          // row 25 of the program's screen

// Starts the probe in dir and waits for the main screen.
bool start_probe(PtyHarness& pty, const fs::path& dir, const std::vector<std::string>& env) {
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  PtyHarness::Options options;
  options.env = env;
  const bool started = pty.start({WRITE_PROBE_PATH, "/G0"}, options);
  fs::current_path(old);
  if (!started) return false;
  if (pty.wait_for_text("Help WILL NOT be available", 1500)) pty.send(" ");
  const bool ready = pty.wait_for_text("setUp");
  pty.wait_quiet();
  return ready;
}

TEST(EndToEnd, PrinterOnDevFullPromptsRetriesAndAbortRestoresTheTerminal) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full on this machine";
  PtyHarness pty;
  ASSERT_TRUE(start_probe(pty, fs::temp_directory_path(),
                          {"BYTELORE_LPT1=/dev/full", "BYTELORE_PROBE_TARGET=LPT1"}));
  pty.send(kWrite);
  ASSERT_TRUE(pty.wait_for_row(kPromptRow, " PRINTER NOT READY. ║ [R]etry │ [A]bort │")) << pty.screen_text();
  const TermCell c = pty.cell(kPromptRow, 1);
  EXPECT_EQ(c.bg, (Rgb{0xAA, 0x00, 0x00})) << to_string(c.bg);
  EXPECT_EQ(c.fg, (Rgb{0xFF, 0xFF, 0xFF})) << to_string(c.fg);
  // R tries the same write again; /dev/full is still full, so the prompt returns.
  pty.send("r");
  pty.wait_quiet(400);
  EXPECT_NE(pty.row_text(kPromptRow).find("PRINTER NOT READY"), std::string::npos) << pty.screen_text();
  EXPECT_FALSE(pty.exited());
  pty.send("a");
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  EXPECT_EQ(pty.exit_code(), 0);
  EXPECT_FALSE(pty.alt_screen());
  EXPECT_TRUE(pty.cursor_visible());
  EXPECT_EQ(pty.mouse_mode(), 0) << "the mouse reports are off again";
}

// A tmpfs of 256 KiB filled to its last page.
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
    std::ofstream(root / "data.bin", std::ios::binary) << std::string(8192, 'd');
    std::ofstream filler(root / "filler", std::ios::binary);
    const std::string chunk(4096, 'f');
    while (filler.write(chunk.data(), chunk.size()) && filler.flush()) {
    }
  }
  ~FullTmpfs() {
    if (!mounted) return;
    umount2(root.c_str(), MNT_DETACH);
    fs::remove(root);
  }
  fs::path root;
  bool mounted = false;
  std::string why;
};

TEST(EndToEnd, FullDiskPromptsAndRetryAfterFreeingSpaceWritesTheFile) {
  FullTmpfs disk;
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs (" << disk.why << "; needs root): skipped";
  PtyHarness pty;
  ASSERT_TRUE(start_probe(pty, disk.root, {"BYTELORE_PROBE_TARGET=DATA.BIN"}));
  const std::string keyhelp = pty.row_text(kPromptRow);
  pty.send(kWrite);  // the close writes the cache out and finds the disk full
  ASSERT_TRUE(pty.wait_for_row(kPromptRow, "    DISK NOT READY. ║ [R]etry │ [A]bort │")) << pty.screen_text();
  fs::remove(disk.root / "filler");
  pty.send("R");
  ASSERT_TRUE(pty.wait_for_row(kPromptRow, keyhelp.substr(0, 20))) << pty.screen_text();
  pty.wait_quiet();
  EXPECT_EQ(pty.row_text(kPromptRow), keyhelp);
  EXPECT_EQ(fs::file_size(disk.root / "data.bin"), 8192u + 5000u);

  pty.send("\x1B");
  ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  pty.pump(200);
  pty.send("\r");
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  EXPECT_EQ(pty.exit_code(), 0);
  EXPECT_FALSE(pty.alt_screen());
}

}  // namespace
}  // namespace bl::test
