// Edit mode inside the whole program, with the colours and records the program wires,
// until the Edit menu leads there: the program is started on a file and waits on the
// menu bar, then edit mode runs on its records.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/key_event.h"
#include "shell/shell_scenario.h"

namespace bl::test {
namespace {

struct EditScenario : Scenario {
  explicit EditScenario(const std::string& contents) {
    tp->dir->write("data.bin", contents);
    EXPECT_FALSE(run({"/G0", "/Fdata.bin"}));
  }
  void edit() {
    program->viewer().edit_mode();
    tp->dos().at_key_wait();
  }
  std::string file() const { return tp->dir->read("data.bin"); }
};

TEST(EditScenario, HexByteWrittenBackInTheDataEntryColours) {
  EditScenario s("Hello, page!");
  s.program->settings().hex_entry = 1;
  s.key(scan::Right);
  s.keys("4A");
  s.key(scan::F10);
  s.keys("W");
  s.edit();
  EXPECT_EQ(s.file(), "HJllo, page!");
  // The data Entry slot gives the changed and cursor colours, apart from the page's.
  const WindowDesc& entry = s.program->viewer().dialog.desc;
  const int16_t page = s.program->page_window().desc.text_attr;
  EXPECT_NE(entry.text_attr, page);
  EXPECT_NE(entry.bar_attr, page);
  EXPECT_NE(entry.text_attr, entry.bar_attr);
}

TEST(EditScenario, InsertThreeBytesMakesTheFileLonger) {
  EditScenario s("ABCDEF");
  s.key(scan::Right);
  s.key(scan::Right);
  s.key(scan::Ins);
  s.key(scan::CtrlEnd);
  s.keys("3\r");
  s.key(scan::F10);
  s.edit();
  EXPECT_EQ(s.file(), std::string("AB\0\0\0CDEF", 9));
  EXPECT_EQ(s.program->current_file().file_size, 9);
}

}  // namespace
}  // namespace bl::test
