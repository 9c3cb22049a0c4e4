// `bytelore --list`: its arguments, the settings it applies, and its exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "print/list_command.h"
#include "support/test_platform.h"

namespace bl::test {
namespace {

TEST(ListArguments, FileFirstAndLast) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    int64_t first;
    std::optional<int64_t> last;
  } cases[] = {
      {{"a.bin"}, true, 0, std::nullopt},
      {{"a.bin", "100"}, true, 96, std::nullopt},
      {{"a.bin", "100", "113"}, true, 96, 113},
      {{"a.bin", "-100", "5"}, true, -96, 5},  // towards zero, as the range dialog rounds
      {{}, false, 0, std::nullopt},
      {{"a.bin", "0x64", "0X71"}, true, 96, 113},
      {{"a.bin", "64h", "71H"}, true, 96, 113},
      {{"a.bin", "0xff"}, true, 240, std::nullopt},
      {{"a.bin", "10x"}, false, 0, std::nullopt},
      {{"a.bin", "99999999999999999999"}, false, 0, std::nullopt},
      {{"a.bin", "1", ""}, false, 0, std::nullopt},
      {{"a.bin", "1", "2", "3"}, false, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto request = parse_list_arguments(c.args, error);
    ASSERT_EQ(request.has_value(), c.ok) << testing::PrintToString(c.args);
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(request->file, c.args[0]);
    EXPECT_EQ(request->first, c.first) << testing::PrintToString(c.args);
    EXPECT_EQ(request->last, c.last) << testing::PrintToString(c.args);
  }
}

struct ListCommandTest : ::testing::Test {
  std::unique_ptr<TestPlatform> tp;
  std::string err_text;

  void start(std::vector<std::pair<std::string, std::string>> env = {}) { tp = TestPlatform::with_files(env); }

  // Runs the command with standard output in a temporary file; returns what it wrote.
  std::string run(std::string_view name, ListRequest request, int& status, std::FILE* out = nullptr) {
    std::FILE* own = out != nullptr ? nullptr : std::tmpfile();
    std::FILE* err = std::tmpfile();
    status = run_list_command(tp->dos(), tp->clock, name, request, out != nullptr ? out : own, err);
    err_text = contents(err);
    std::fclose(err);
    if (own == nullptr) return {};
    std::string text = contents(own);
    std::fclose(own);
    return text;
  }
  static std::string contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    return s;
  }
};

TEST_F(ListCommandTest, HeaderNamesTheFileAsDosSeesItAndTheRangeApplies) {
  start();
  tp->dir->write("Data.bin", std::string(40, 'x'));
  int status = -1;
  const std::string text = run("Data.bin", {"Data.bin", 16, 17}, status);
  EXPECT_EQ(status, 0) << err_text;
  EXPECT_EQ(text.rfind("\r\n          File Name\xCD\x10" "C:\\DATA.BIN\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("Start\xCD\x10" "16        End\xCD\x10" "17\r\n\r\n     16  78"), std::string::npos) << text;
  EXPECT_EQ(text.find("\r\n     32  "), std::string::npos);
  EXPECT_EQ(text.back(), '\x0C');
}

TEST_F(ListCommandTest, ControlCharactersFollowTheOptionFileThenBlor) {
  struct Case {
    std::string option_file, blor, column;
  } cases[] = {
      {"", "", "A\xA8"},
      {"/CCY\r\n/CS<\r\n/CE>\r\n", "", "A<\x01>"},
      {"/CCY\r\n/CS<\r\n/CE>\r\n", "/CCN", "A\xA8"},  // BLOR is read after the option file
      {"", "/CCY", "A\x01"},
  };
  for (const Case& c : cases) {
    start(c.blor.empty() ? std::vector<std::pair<std::string, std::string>>{}
                         : std::vector<std::pair<std::string, std::string>>{{"BLOR", c.blor}});
    if (!c.option_file.empty()) tp->dir->write("BYTELORE.CFG", c.option_file);
    tp->dir->write("A.BIN", "A\x01");
    int status = -1;
    const std::string text = run("A.BIN", {"A.BIN", 0, std::nullopt}, status);
    EXPECT_EQ(status, 0) << err_text;
    EXPECT_NE(text.find(" |" + c.column + std::string(14, ' ') + "|"), std::string::npos)
        << "option file " << testing::PrintToString(c.option_file) << " BLOR " << c.blor;
  }
}

TEST_F(ListCommandTest, AnUnreadableFileOrAFullOutputExitsWithOne) {
  start();
  tp->dir->write("SUB/X.BIN", "x");
  tp->dir->write("A.BIN", std::string(100000, 'a'));
  int status = -1;
  for (const char* name : {"NOTHERE.BIN", "SUB"}) {
    EXPECT_EQ(run(name, {name, 0, std::nullopt}, status), "");
    EXPECT_EQ(status, 1) << name;
    EXPECT_NE(err_text.find(name), std::string::npos) << err_text;
  }
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  run("A.BIN", {"A.BIN", 0, std::nullopt}, status, full);
  std::fclose(full);
  EXPECT_EQ(status, 1);
  EXPECT_NE(err_text.find("cannot write"), std::string::npos) << err_text;
}

}  // namespace
}  // namespace bl::test
