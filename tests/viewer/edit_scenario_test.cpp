// Edit mode inside the whole program, reached as a user reaches it: Edit, then edit File.
#include <gtest/gtest.h>

#include "platform/key_event.h"
#include "shell/shell_scenario.h"

namespace bl::test {
namespace {

// The program started on data.bin with the keys given; they begin with Edit → edit File.
struct EditScenario : Scenario {
  explicit EditScenario(const std::string& contents) {
    tp->dir->write("data.bin", contents);
    keys("EF");
  }
  void start(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args{"/G0", "/Fdata.bin"};
    args.insert(args.end(), options.begin(), options.end());
    EXPECT_FALSE(run(args));  // the script ends on the menus again
  }
  std::string file() const { return tp->dir->read("data.bin"); }
};

TEST(EditScenario, HexByteWrittenBackInTheDataEntryColours) {
  EditScenario s("Hello, page!");
  s.key(scan::Right);
  s.keys("4A");
  s.key(scan::F10);
  s.keys("W");
  s.start({"/HY"});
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
  s.start();
  EXPECT_EQ(s.file(), std::string("AB\0\0\0CDEF", 9));
  EXPECT_EQ(s.program->current_file().file_size(), 9);
}

}  // namespace
}  // namespace bl::test
