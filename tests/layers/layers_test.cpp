/*
 * Checks the include rules both on the real source tree and on small made-up ones. The first test
 * parses the project's own table and expects no violation under src/, so a forbidden include fails
 * the test run. The other tests write a few files into a temporary folder, parse a short table and
 * compare the exact messages of check_includes, or look straight at the errors that parsing
 * reports. A table has to parse without errors before the results of a check mean anything.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "layers/layer_rules.h"
#include "support/test_platform.h"

namespace bl::test {
namespace {

std::string join(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// An include that fails here needs either a change in the source or a new entry in
// docs/layers.txt, which this test reads at run time.
TEST(Layers, EveryIncludeOfTheProgramIsPermittedByTheTable) {
  std::ifstream in(std::string(BYTELORE_SOURCE_DIR) + "/docs/layers.txt");
  std::stringstream text;
  text << in.rdbuf();
  const LayerTable table = LayerTable::parse(text.str());
  // A table file that cannot be opened leaves the text empty; stopping here reports that instead
  // of a flood of files without a target.
  ASSERT_FALSE(table.layers.empty());
  EXPECT_TRUE(table.errors.empty()) << join(table.errors);
  const auto violations = check_includes(table, std::string(BYTELORE_SOURCE_DIR) + "/src");
  EXPECT_TRUE(violations.empty()) << join(violations);
}

// A small tree: low may be used by mid, mid by top; base/ is below low in low's folder.
struct LayerFixture : ::testing::Test {
  TempDir dir;
  LayerTable table = LayerTable::parse(
      "# comment\n"
      "low   low/*       -\n"
      "base  low/base/*  -\n"
      "mid   mid/*       low base\n"
      "top   top/*       mid\n"
      "prog  top/main.cpp top\n");
  // Scans the folder afresh on each call, so a test writes its files first.
  std::vector<std::string> check() { return check_includes(table, dir.path()); }
};

TEST_F(LayerFixture, PermittedIncludesPass) {
  dir.write("low/a.h", "#pragma once\n");
  dir.write("low/base/b.h", "#pragma once\n");
  dir.write("mid/m.cpp", "#include \"mid/m.h\"\n#include \"low/a.h\"\n#include <vector>\n");
  dir.write("mid/m.h", "#include \"low/base/b.h\"\n");
  // top lists only mid; low is permitted because mid uses it.
  dir.write("top/t.cpp", "#include \"low/a.h\"\n");  // through mid
  // top/t.h is never written: the check goes by the path in the include, not by whether the header
  // exists.
  dir.write("top/main.cpp", "#include \"top/t.h\"\n");
  EXPECT_TRUE(table.errors.empty()) << join(table.errors);
  EXPECT_TRUE(check().empty()) << join(check());
}

TEST_F(LayerFixture, UpwardAndSidewaysIncludesAreNamedWithFileAndHeader) {
  // This include also climbs from folder low/ to mid/, yet one message is expected, the one about
  // the targets.
  dir.write("low/a.cpp", "#include \"low/a.h\"\n#include \"mid/m.h\"\n");
  dir.write("low/base/b.h", "  #  include \"low/a.h\"\n");  // header-only, same folder above it
  dir.write("mid/m.h", "#include \"top/t.h\"\n");
  const auto v = check();
  EXPECT_EQ(v, (std::vector<std::string>{
                   "low/a.cpp: includes \"mid/m.h\" (low may not use mid)",
                   "low/base/b.h: includes \"low/a.h\" (base may not use low)",
                   "mid/m.h: includes \"top/t.h\" (mid may not use top)",
               }));
}

TEST_F(LayerFixture, TheProgramFileIsItsOwnTargetAboveItsFolder) {
  dir.write("top/t.cpp", "#include \"top/main.cpp\"\n");
  EXPECT_EQ(check(), std::vector<std::string>{
                         "top/t.cpp: includes \"top/main.cpp\" (top may not use prog)"});
}

TEST_F(LayerFixture, FilesAndHeadersOutsideEveryTargetAreReported) {
  dir.write("stray/s.cpp", "\n");
  dir.write("mid/m.cpp", "#include \"nowhere/n.h\"\n");
  EXPECT_EQ(check(), (std::vector<std::string>{
                         "mid/m.cpp: includes \"nowhere/n.h\" (no target owns it)",
                         "stray/s.cpp: belongs to no target"}));
}

TEST_F(LayerFixture, SourcesTheBuildWouldLeaveOutAreReported) {
  dir.write("mid/deep/d.cpp", "\n");  // no pattern reaches into a subfolder
  dir.write("mid/m.cc", "\n");
  dir.write("mid/m.h", "#pragma once\n");
  dir.write("mid/README.md", "notes\n");
  // README.md passes silently. The comparison fixes the order too: m.cc is reported before
  // deep/d.cpp.
  EXPECT_EQ(check(), (std::vector<std::string>{
                         "mid/m.cc: neither .h nor .cpp, so the build leaves it out",
                         "mid/deep/d.cpp: belongs to no target"}));
}

// A folder split across layers with another folder between its parts: the includes are
// all permitted target by target, yet the lower folder includes the higher one.
TEST(LayerFolders, AnIncludeUpToAFolderThatStandsHigherFails) {
  TempDir dir;
  const LayerTable table = LayerTable::parse(
      "low   low/*       -\n"
      "mid   mid/*       low\n"
      "high  low/high/*  mid\n"
      "top   top/*       mid\n");
  ASSERT_TRUE(table.errors.empty()) << join(table.errors);
  dir.write("low/a.h", "#pragma once\n");
  dir.write("mid/m.h", "#include \"low/a.h\"\n");
  dir.write("top/t.cpp", "#include \"mid/m.h\"\n");
  // high may use mid, but its file lies in low/, whose place is that of its lowest target: 0
  // against 1 for mid/.
  dir.write("low/high/h.cpp", "#include \"low/a.h\"\n#include \"mid/m.h\"\n");
  EXPECT_EQ(check_includes(table, dir.path()),
            std::vector<std::string>{"low/high/h.cpp: includes \"mid/m.h\" (folder low/ stands below mid/)"});
  EXPECT_EQ(table.folder_rank("low"), 0);
  EXPECT_EQ(table.folder_rank("top"), 3);
}

TEST(LayerTableTest, CyclesAndUnknownTargetsAreErrors) {
  const LayerTable t = LayerTable::parse("a a/* b\nb b/* c\nc c/* a\nd d/* nobody\n");
  // Searches for a part of the text, because this table also breaks the order rule and so yields
  // further errors.
  EXPECT_NE(join(t.errors).find("cycle: a -> b"), std::string::npos) << join(t.errors);
  EXPECT_NE(join(t.errors).find("d uses unknown target nobody"), std::string::npos) << join(t.errors);
  EXPECT_TRUE(LayerTable::parse("a a/* -\nb b/* a\n").errors.empty());
  // Lowest first: the order is what places each folder.
  EXPECT_EQ(LayerTable::parse("b b/* a\na a/* -\n").errors,
            std::vector<std::string>{"b uses a, which is listed after it"});
}

}  // namespace
}  // namespace bl::test
