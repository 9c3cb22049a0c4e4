// The real program in a pseudo-terminal: Edit → edit File, a byte typed in hexadecimal and
// written back, then three zero bytes inserted; the file on disk is checked after each.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

struct EditFolder : E2eFolder {
  EditFolder() {
    for (int i = 0; i < 1000; ++i) data += static_cast<char>('A' + i % 26);
    add_file("sample.bin", data);
  }
  std::string on_disk() const { return read("sample.bin"); }
  // The file once it holds `expected`, or as it is after a generous deadline: the write
  // (journalled and synced first) may land after the screen has gone quiet.
  std::string on_disk_once(PtyHarness& pty, const std::string& expected) const {
    for (int waited = 0; waited < 5000 && on_disk() != expected; waited += 20) pty.pump(20);
    return on_disk();
  }
  std::string data;
};

constexpr const char* kEditKeys = "F2►Hx/AS";

TEST(EndToEnd, EditAByteAndInsertABlock) {
  EditFolder folder;
  PtyHarness pty;
  ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, "/Fsample.bin", "/G0", "/HY"}, "SAMPLE.BIN")) << pty.screen_text();

  pty.send("E");
  ASSERT_TRUE(pty.wait_for_text("edit File")) << pty.screen_text();
  pty.send("F");
  ASSERT_TRUE(pty.wait_for_text(kEditKeys)) << pty.screen_text();
  pty.wait_quiet();
  EXPECT_EQ(pty.row_text(3).rfind("││      0 │41 42 43 44", 0), 0u) << pty.screen_text();

  // B (42h) at offset 1 becomes 4Ah, J; "Write it" on leaving.
  pty.send(kRight);
  pty.wait_quiet();
  const size_t before = pty.output().size();
  pty.send("4a");
  ASSERT_TRUE(pty.wait_for_text("│41 4A 43 44")) << pty.screen_text();
  pty.wait_quiet();
  std::printf("[ figure ] two typed hexadecimal digits wrote %zu bytes to the terminal\n",
              pty.output().size() - before);
  pty.send(kF10);
  ASSERT_TRUE(pty.wait_for_text("This DISPLAY BLOCK MODIFIED")) << pty.screen_text();
  pty.send("W");
  pty.wait_quiet();
  std::string expected = folder.data;
  expected[1] = 'J';
  EXPECT_EQ(folder.on_disk_once(pty, expected), expected);

  // Three zero bytes in front of offset 2.
  pty.send("E");
  ASSERT_TRUE(pty.wait_for_text("edit File")) << pty.screen_text();
  pty.send("F");
  ASSERT_TRUE(pty.wait_for_text(kEditKeys)) << pty.screen_text();
  pty.wait_quiet();
  pty.send(kRight);
  pty.send(kRight);
  pty.send(kIns);
  ASSERT_TRUE(pty.wait_for_text("Insert Block")) << pty.screen_text();
  pty.wait_quiet();
  pty.send(kCtrlEnd);
  pty.send("3\r");
  ASSERT_TRUE(pty.wait_for_text("│41 4A 00 00│00 43 44 45")) << pty.screen_text();
  pty.send(kF10);
  pty.wait_quiet();
  expected.insert(2, 3, '\0');
  EXPECT_EQ(folder.on_disk(), expected);

  pty.send("X");
  pty.wait_quiet();
  pty.send("\r");
  pty.wait_exit();
}

// Z typed, Ins, "Write it", Esc in the length field, Y typed, PgDn, "Write it": both
// bytes are on the disk.
TEST(EndToEnd, AnEditAfterACancelledInsertIsWritten) {
  EditFolder folder;
  PtyHarness pty;
  ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, "/Fsample.bin", "/G0", "/HN"}, "SAMPLE.BIN")) << pty.screen_text();
  pty.send("E");
  ASSERT_TRUE(pty.wait_for_text("edit File")) << pty.screen_text();
  pty.send("F");
  ASSERT_TRUE(pty.wait_for_text(kEditKeys)) << pty.screen_text();
  pty.wait_quiet();
  pty.send("Z");
  ASSERT_TRUE(pty.wait_for_text("│ ZBCD")) << pty.screen_text();
  pty.send(kIns);
  ASSERT_TRUE(pty.wait_for_text("This DISPLAY BLOCK MODIFIED")) << pty.screen_text();
  pty.send("W");
  ASSERT_TRUE(pty.wait_for_text("Insert Block")) << pty.screen_text();
  pty.wait_quiet();
  pty.send("\x1B");
  pty.wait_quiet();
  pty.send("Y");
  ASSERT_TRUE(pty.wait_for_text("│ ZYCD")) << pty.screen_text();
  pty.send("\x1B[6~");  // PgDn
  ASSERT_TRUE(pty.wait_for_text("This DISPLAY BLOCK MODIFIED")) << pty.screen_text();
  pty.send("W");
  ASSERT_TRUE(pty.wait_for_text("│    320 │")) << pty.screen_text();
  EXPECT_EQ(pty.screen_text().find("could not be written"), std::string::npos) << pty.screen_text();
  std::string expected = folder.data;
  expected[0] = 'Z';
  expected[1] = 'Y';
  EXPECT_EQ(folder.on_disk(), expected);

  pty.send(kF10);
  pty.wait_quiet();
  pty.send("X");
  pty.wait_quiet();
  pty.send("\r");
  ASSERT_TRUE(pty.wait_exit());
  EXPECT_EQ(folder.on_disk(), expected);
}

// Another program renames a new file over the open one, or deletes it: nothing is
// written into the orphaned file (kept reachable here by a second link) nor into the new
// one, and the message says why. Before the first edit, or with an edit pending.
TEST(EndToEnd, AFileReplacedOrDeletedMeanwhileIsNotWritten) {
  struct Case {
    const char* what;
    bool replace;       // a new file renamed over it; otherwise deleted
    bool edit_first;    // the byte is typed before the other program acts
  } cases[] = {{"replaced, edit pending", true, true},
               {"deleted, edit pending", false, true},
               {"replaced, then an edit", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditFolder folder;
    namespace fs = std::filesystem;
    fs::create_hard_link(folder.path / "sample.bin", folder.path / "orphan.bin");
    const std::string fresh(600, 'n');
    PtyHarness pty;
    ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, "/Fsample.bin", "/G0", "/HN"}, "SAMPLE.BIN")) << pty.screen_text();
    pty.send("E");
    ASSERT_TRUE(pty.wait_for_text("edit File")) << pty.screen_text();
    pty.send("F");
    ASSERT_TRUE(pty.wait_for_text(kEditKeys)) << pty.screen_text();
    pty.wait_quiet();
    const auto other_program = [&] {
      if (c.replace) {
        folder.add_file("new.bin", fresh);
        fs::rename(folder.path / "new.bin", folder.path / "sample.bin");
      } else {
        fs::remove(folder.path / "sample.bin");
      }
    };
    if (c.edit_first) {
      pty.send("Z");
      ASSERT_TRUE(pty.wait_for_text("│ ZBCD")) << pty.screen_text();
      other_program();
      pty.send(kF10);
      ASSERT_TRUE(pty.wait_for_text("This DISPLAY BLOCK MODIFIED")) << pty.screen_text();
      pty.send("W");
    } else {
      other_program();
      pty.send("Z");
    }
    ASSERT_TRUE(pty.wait_for_text("replaced or deleted by another program")) << pty.screen_text();
    EXPECT_EQ(folder.read("orphan.bin"), folder.data) << "nothing written into the orphan";
    EXPECT_EQ(fs::exists(folder.path / "sample.bin") ? folder.on_disk() : "", c.replace ? fresh : "");
    pty.send(" ");
    pty.wait_quiet();
    if (c.edit_first) {  // the page keeps the change until it is ignored
      pty.send(kF10);
      ASSERT_TRUE(pty.wait_for_text("This DISPLAY BLOCK MODIFIED")) << pty.screen_text();
      pty.send("I");
    } else {
      pty.send(kF10);
    }
    pty.wait_quiet();
    pty.send("X");
    pty.wait_quiet();
    pty.send("\r");
    ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
    EXPECT_EQ(folder.read("orphan.bin"), folder.data);
    EXPECT_EQ(fs::exists(folder.path / "sample.bin") ? folder.on_disk() : "", c.replace ? fresh : "");
  }
}

// A write-back the file system refuses with an error no retry mends (here EFBIG, a
// file-size limit below the page's offset) names the error, and the page keeps the change.
TEST(EndToEnd, AWriteBackRefusedByAFileSizeLimitNamesTheErrorAndKeepsThePage) {
  EditFolder folder;
  PtyHarness pty;
  // The limit and the ignored signal are inherited by the program started now.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const rlimit limit{512, old.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  const bool started = start_program(pty, {BYTELORE_PATH, "/Fsample.bin", "/G0", "/HN"}, "SAMPLE.BIN");
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(started) << pty.screen_text();

  pty.send("E");
  ASSERT_TRUE(pty.wait_for_text("edit File")) << pty.screen_text();
  pty.send("F");
  ASSERT_TRUE(pty.wait_for_text(kEditKeys)) << pty.screen_text();
  pty.send("\x1B[6~\x1B[6~");  // PgDn twice: the page at 640
  ASSERT_TRUE(pty.wait_for_text("│    640 │")) << pty.screen_text();
  pty.wait_quiet();
  pty.send("Z");
  ASSERT_TRUE(pty.wait_for_text("│ ZRST")) << pty.screen_text();
  pty.send("\x1B[5~");  // PgUp
  ASSERT_TRUE(pty.wait_for_text("This DISPLAY BLOCK MODIFIED")) << pty.screen_text();
  pty.send("W");
  ASSERT_TRUE(pty.wait_for_text("The page could not be written: File too large.")) << pty.screen_text();
  pty.send(" ");
  pty.wait_quiet();
  EXPECT_NE(pty.screen_text().find("│    640 │5A"), std::string::npos) << "the changed page stays\n"
                                                                  << pty.screen_text();
  EXPECT_EQ(folder.on_disk(), folder.data);

  pty.send(kF10);
  ASSERT_TRUE(pty.wait_for_text("This DISPLAY BLOCK MODIFIED")) << pty.screen_text();
  pty.send("I");
  pty.wait_quiet();
  pty.send("X");
  pty.wait_quiet();
  pty.send("\r");
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  EXPECT_EQ(pty.exit_code(), 0);
  EXPECT_EQ(folder.on_disk(), folder.data);
}

}  // namespace
}  // namespace bl::test
