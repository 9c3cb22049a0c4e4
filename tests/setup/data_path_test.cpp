/*
 * Checks that changing the data path moves settings.data_path and the DOS current directory
 * together, and that a path which cannot be reached moves neither. The first test starts each case
 * from a known directory and expects the full upper-case form without a beep. The second queues a
 * key before each failing change to answer its message, then looks for the text in the last screen
 * presented.
 */
#include "setup/data_path.h"

#include <gtest/gtest.h>

#include "viewer/file_operations_fixture.h"

namespace bl {
namespace {

struct DataPathTest : test::FileOperationsTest {
  DataPathTest() { tp->dir->write("sub/deeper/file.txt", "x"); }
  // The message the change left on the screen (the box is gone once a key answered it).
  bool reported() const {
    return test::row_text(tp->console.last_presented, 21).find(
               " Unable to find the requested drive-directory. ") != std::string::npos;
  }

  DataPath data_path{ui, settings, files};
};

TEST_F(DataPathTest, ReachablePathsBecomeCurrentInFullForm) {
  struct Case {
    const char* from;  // made current first
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\", "C:\\SUB", "C:\\SUB"},
      {"C:\\", "c:\\sub\\deeper", "C:\\SUB\\DEEPER"},
      {"C:\\SUB", "DEEPER", "C:\\SUB\\DEEPER"},
      {"C:\\SUB\\DEEPER", "\\", "C:\\"},
  };
  for (const auto& [from, path, expected] : cases) {
    SCOPED_TRACE(path);
    data_path.change_data_path(from);
    data_path.change_data_path(path);
    EXPECT_EQ(settings.data_path, expected);
    EXPECT_EQ(tp->dos().current_directory(), expected);
    EXPECT_EQ(tp->speaker.beeps, 0) << "no message";
  }
}

TEST_F(DataPathTest, UnreachablePathIsReportedAndTheCurrentDirectoryStays) {
  data_path.change_data_path("C:\\SUB");
  const std::string too_long = "C:\\SUB\\" + std::string(60, 'X');
  for (const std::string& path : {std::string("C:\\NOPE"), std::string("Q:\\"), too_long}) {
    SCOPED_TRACE(path);
    tp->keyboard.push_char(' ');
    const int beeps = tp->speaker.beeps;
    data_path.change_data_path(path);
    EXPECT_EQ(tp->speaker.beeps, beeps + 1);
    EXPECT_TRUE(reported()) << test::row_glyphs(tp->console.last_presented, 21);
    EXPECT_EQ(settings.data_path, "C:\\SUB");
    EXPECT_EQ(tp->dos().current_directory(), "C:\\SUB");
  }
}

}  // namespace
}  // namespace bl
