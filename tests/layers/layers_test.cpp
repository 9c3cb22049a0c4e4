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

TEST(Layers, EveryIncludeOfTheProgramIsPermittedByTheTable) {
  std::ifstream in(std::string(BYTELORE_SOURCE_DIR) + "/docs/layers.txt");
  std::stringstream text;
  text << in.rdbuf();
  const LayerTable table = LayerTable::parse(text.str());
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
  std::vector<std::string> check() { return check_includes(table, dir.path()); }
};

TEST_F(LayerFixture, PermittedIncludesPass) {
  dir.write("low/a.h", "#pragma once\n");
  dir.write("low/base/b.h", "#pragma once\n");
  dir.write("mid/m.cpp", "#include \"mid/m.h\"\n#include \"low/a.h\"\n#include <vector>\n");
  dir.write("mid/m.h", "#include \"low/base/b.h\"\n");
  dir.write("top/t.cpp", "#include \"low/a.h\"\n");  // through mid
  dir.write("top/main.cpp", "#include \"top/t.h\"\n");
  EXPECT_TRUE(table.errors.empty()) << join(table.errors);
  EXPECT_TRUE(check().empty()) << join(check());
}

TEST_F(LayerFixture, UpwardAndSidewaysIncludesAreNamedWithFileAndHeader) {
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

TEST(LayerTableTest, CyclesAndUnknownTargetsAreErrors) {
  const LayerTable t = LayerTable::parse("a a/* b\nb b/* c\nc c/* a\nd d/* nobody\n");
  EXPECT_NE(join(t.errors).find("cycle: a -> b"), std::string::npos) << join(t.errors);
  EXPECT_NE(join(t.errors).find("d uses unknown target nobody"), std::string::npos) << join(t.errors);
  EXPECT_TRUE(LayerTable::parse("a a/* -\nb b/* a\n").errors.empty());
}

}  // namespace
}  // namespace bl::test
