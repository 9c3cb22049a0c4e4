/*
 * Applies the owner rules twice: to the program's own source tree, which must give no reports, and
 * to a small made-up tree with planted breaches, which must give exactly the expected ones. The
 * second test shows that the rules still match something, without which an empty result in the
 * first would mean little.
 */
#include <gtest/gtest.h>

#include "layers/file_owner_rules.h"
#include "support/test_platform.h"

namespace bl::test {
namespace {

TEST(FileOwner, NothingOutsideTheDocumentFolderReachesPastTheOpenFile) {
  const auto v = check_file_owner(std::string(BYTELORE_SOURCE_DIR) + "/src", "document");
  // Joined into one string so that a failure prints every offending line at once.
  std::string all;
  for (const std::string& s : v) all += s + "\n";
  EXPECT_TRUE(v.empty()) << all;
}

TEST(FileOwner, HandlesPlatformCallsAndPageValidityOutsideTheOwnerAreNamed) {
  TempDir dir;
  // Both lines here would break a rule anywhere else; only the folder exempts them.
  dir.write("document/current_file.cpp",
            "dos_.read(handle_, page_.data(), 320);\nloaded_offset_ = kNoPage;\n");  // the owner itself
  dir.write("viewer/edit.cpp",
            "  const int16_t h = file_.handle;\n"
            "  (void)ui_.platform.dos.write(file_.handle(), buf, n);\n"
            "  dos.set_size(file.handle, 0);\n"
            "  file_.loaded_offset = kNoPage;\n");
  dir.write("shell/quit.h", "if (program.current_file().handle > 0) {}\n");
  // What the owner offers is allowed: its accessors, its operations, other files' handles.
  dir.write("print/job.cpp",
            "if (file_.loaded_offset() == x) {}\n"
            "(void)file_.read_at(0, buf, n);\n"
            "dos.exists(file_.backup_name());\n"
            "dos.read(out, buf, n);\n"
            "if (loaded_offset == shown) {}\n");
  EXPECT_EQ(check_file_owner(dir.path(), "document"),
            (std::vector<std::string>{
                "shell/quit.h:1: uses the open file's handle",
                "viewer/edit.cpp:1: uses the open file's handle",
                "viewer/edit.cpp:2: calls a platform file function on the open file",
                "viewer/edit.cpp:2: uses the open file's handle",
                "viewer/edit.cpp:3: calls a platform file function on the open file",
                "viewer/edit.cpp:3: uses the open file's handle",
                "viewer/edit.cpp:4: writes the page validity",
            }));
}

}  // namespace
}  // namespace bl::test
