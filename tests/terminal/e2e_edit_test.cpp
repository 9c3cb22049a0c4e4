// The real program in a pseudo-terminal: Edit → edit File, a byte typed in hexadecimal and
// written back, then three zero bytes inserted; the file on disk is checked after each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pty_harness.h"

namespace bl::test {
namespace {

struct EditFolder {
  EditFolder() {
    std::string templ = (std::filesystem::temp_directory_path() / "bl-e2e-edit-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path = templ;
    for (int i = 0; i < 1000; ++i) data += static_cast<char>('A' + i % 26);
    std::ofstream(path / "sample.bin", std::ios::binary) << data;
    old = std::filesystem::current_path();
    std::filesystem::current_path(path);
  }
  ~EditFolder() {
    std::error_code ec;
    std::filesystem::current_path(old, ec);
    std::filesystem::remove_all(path, ec);
  }
  std::string on_disk() const {
    std::ifstream in(path / "sample.bin", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path path, old;
  std::string data;
};

constexpr const char* kRight = "\x1B[C";
constexpr const char* kIns = "\x1B[2~";
constexpr const char* kCtrlEnd = "\x1B[1;5F";
constexpr const char* kF10 = "\x1B[21~";
constexpr const char* kEditKeys = "F2►Hx/AS";

TEST(EndToEnd, EditAByteAndInsertABlock) {
  EditFolder folder;
  PtyHarness pty;
  ASSERT_TRUE(pty.start({BYTELORE_PATH, "/Fsample.bin", "/G0", "/HY"}));
  if (pty.wait_for_text("Help WILL NOT be available", 1500)) pty.send(" ");
  ASSERT_TRUE(pty.wait_for_text("SAMPLE.BIN")) << pty.screen_text();
  pty.wait_quiet();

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
  EXPECT_EQ(folder.on_disk(), expected);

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

}  // namespace
}  // namespace bl::test
