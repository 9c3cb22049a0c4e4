// `bytelore --list`: its arguments, the settings it applies, and its exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "print/list_command.h"
#include "support/test_platform.h"

namespace bl::test {
namespace {

// Checks the path from typed arguments to a finished listing: the parser's request and error text
// first, then the command's output, messages and status. The fixture runs the command on a test
// platform whose drive C: is a directory, and captures its streams in temporary files. A test
// calls start() before it writes files or calls run(), because the platform does not exist until
// then. Some tests build a ListRequest by hand, with First already a multiple of 16; others go
// through request_of(), so that parsing is covered too.
TEST(ListArguments, FileFirstAndLast) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    // Expected First, rounded to a multiple of 16 towards zero: 0xff is 255 and gives 240, and
    // -100 gives -96 where rounding down would give -112. Last is kept as typed, so 71H is 113.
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
    // Has to end the test on a mismatch, since the lines below dereference the optional.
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
  // Messages of the latest run only; each run() replaces them.
  std::string err_text;

  void start(std::vector<std::pair<std::string, std::string>> env = {}) { tp = TestPlatform::with_files(env); }

  // Runs the command with standard output in a temporary file; returns what it wrote.
  std::string run(std::string_view name, ListRequest request, int& status, std::FILE* out = nullptr) {
    // A stream passed in by the caller stays the caller's: it is neither read back nor closed
    // here, and run() then returns an empty string.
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
    // A stream that was written needs a flush or a reposition before it is read; rewind also makes
    // the read start at the first byte.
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
  // The literal is split after \x10 because C is a hexadecimal digit and would be taken into the
  // escape. rfind with position 0 matches only a prefix.
  EXPECT_EQ(text.rfind("\r\n          File Name\xCD\x10" "C:\\DATA.BIN\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("Start\xCD\x10" "16        End\xCD\x10" "17\r\n\r\n     16  78"), std::string::npos) << text;
  // The file has 40 bytes, so a line at 32 would exist; it is missing because Last, 17, falls in
  // the line at 16.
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
    // A new platform for each case: the last one expects a bare 01h, which the /CS< and /CE> of an
    // earlier BYTELORE.CFG would spoil. An empty blor leaves the variable out instead of setting
    // it to nothing.
    start(c.blor.empty() ? std::vector<std::pair<std::string, std::string>>{}
                         : std::vector<std::pair<std::string, std::string>>{{"BLOR", c.blor}});
    if (!c.option_file.empty()) tp->dir->write("BYTELORE.CFG", c.option_file);
    tp->dir->write("A.BIN", "A\x01");
    int status = -1;
    const std::string text = run("A.BIN", {"A.BIN", 0, std::nullopt}, status);
    EXPECT_EQ(status, 0) << err_text;
    // The padding counts bytes of the file, not characters written: two bytes leave 14 blanks even
    // when the codes < and > widen the column.
    EXPECT_NE(text.find(" |" + c.column + std::string(14, ' ') + "|"), std::string::npos)
        << "option file " << testing::PrintToString(c.option_file) << " BLOR " << c.blor;
  }
}

// The arguments as a user types them, through the parser to the listing.
std::optional<ListRequest> request_of(std::vector<std::string> args) {
  // The error text is dropped and callers dereference the result unchecked, so pass only arguments
  // that parse.
  std::string error;
  return parse_list_arguments(args, error);
}

TEST_F(ListCommandTest, HexadecimalFirstAndLastListTheSameBytesAsDecimal) {
  start();
  tp->dir->write("A.BIN", std::string(400, 'q'));
  int status = -1;
  const std::string decimal = run("A.BIN", *request_of({"A.BIN", "64", "127"}), status);
  ASSERT_EQ(status, 0) << err_text;
  EXPECT_NE(decimal.find("\r\n     64  71"), std::string::npos);
  for (const auto& args : std::vector<std::vector<std::string>>{{"A.BIN", "0x40", "0x7F"}, {"A.BIN", "40h", "7fh"}}) {
    // Compares the whole output, header included, so hexadecimal arguments must not turn the
    // offsets, Start or End into hexadecimal.
    EXPECT_EQ(run("A.BIN", *request_of(args), status), decimal) << testing::PrintToString(args);
    EXPECT_EQ(status, 0) << err_text;
  }
}

// --utf8: every byte value as the screen's glyph, LF line ends, a last LF for the form
// feed; the rest of each line as in the Print listing.
TEST_F(ListCommandTest, Utf8ListingShowsEveryByteAsTheScreensGlyph) {
  start();
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  tp->dir->write("A.BIN", all);
  int status = -1;
  const std::string text = run("A.BIN", *request_of({"--utf8", "A.BIN"}), status);
  ASSERT_EQ(status, 0) << err_text;
  EXPECT_EQ(text.find_first_of("\r\x0C"), std::string::npos);
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x80) {  // ASCII: printable or the line end, never another control byte
      // 7Fh is refused as well: its CP437 glyph, ⌂, takes several bytes in UTF-8.
      ASSERT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F)) << "byte " << int(b) << " at " << i;
      ++i;
      continue;
    }
    const Utf8Sequence seq = decode_utf8(std::string_view(text).substr(i));
    // Ends the test before the length of an invalid sequence could be used as the step.
    ASSERT_EQ(seq.kind, Utf8Sequence::valid) << "at byte " << i;
    i += seq.length;
  }
  EXPECT_EQ(text.rfind("\n          File Name═►C:\\A.BIN\n", 0), 0u) << text;
  ASSERT_EQ(text.back(), '\n');

  const std::string body = text.substr(text.find("\n\n") + 1);
  size_t at = 0;
  for (int line = 0; line < 16; ++line) {
    if (line == 10) at = body.find('\n', at + 1);  // the empty line before line 160
    const size_t start = body.find('\n', at) + 1, end = body.find('\n', start);
    const std::string l = body.substr(start, end - start);
    at = end;
    char offset[16];
    std::snprintf(offset, sizeof offset, "%7d  ", line * 16);
    EXPECT_EQ(l.substr(0, 9), offset);
    std::string glyphs;
    for (int b = line * 16; b < line * 16 + 16; ++b) glyphs += cp437_glyph_utf8(static_cast<uint8_t>(b));
    // Column 59 is 7 for the offset, 2 blanks, 16 × 3 for the pairs, the gap after the eighth pair
    // and one blank. All of that is ASCII, so byte and column agree up to the bar; the glyphs
    // behind it may take several bytes each.
    EXPECT_EQ(l.substr(59), "|" + glyphs + "|") << "line " << line;
  }
}

TEST_F(ListCommandTest, OffsetsInHexadecimalOnlyWhenAskedFor) {
  start();
  tp->dir->write("A.BIN", std::string(200, 'q'));
  tp->dir->write("BYTELORE.CFG", "/XY\r\n");  // the screen's option alone changes no listing
  int status = -1;
  const std::string decimal = run("A.BIN", *request_of({"A.BIN"}), status);
  EXPECT_NE(decimal.find("\r\n    192  71"), std::string::npos);
  EXPECT_NE(decimal.find("Size\xCD\x10" "200\r\n"), std::string::npos);
  const std::string hex = run("A.BIN", *request_of({"/XY", "A.BIN", "0x10"}), status);
  EXPECT_EQ(status, 0) << err_text;
  EXPECT_NE(hex.find("Size\xCD\x10" "0xC8\r\n"), std::string::npos) << hex;
  // Without a Last argument, End is the file size, 200 or 0xC8. Start is padded to the same width
  // as in decimal, so End keeps its column.
  EXPECT_NE(hex.find("Start\xCD\x10" "0x10      End\xCD\x10" "0xC8\r\n\r\n0000010  71"), std::string::npos) << hex;
  EXPECT_NE(hex.find("\r\n00000A0  71"), std::string::npos);
  // A data line is as long as in decimal: the columns stay.
  const auto line_length = [](const std::string& t, const std::string& start) {
    const size_t from = t.find(start);
    // Skips the CR LF that opens the line to find the one behind it. That needs a following line,
    // hence 160 and not 192, the last.
    return t.find("\r\n", from + 2) - from;
  };
  EXPECT_EQ(line_length(hex, "\r\n00000A0"), line_length(decimal, "\r\n    160"));
}

TEST_F(ListCommandTest, AnUnreadableFileOrAFullOutputExitsWithOne) {
  start();
  // Writing a file below SUB makes SUB a directory, the second name that cannot be listed.
  tp->dir->write("SUB/X.BIN", "x");
  tp->dir->write("A.BIN", std::string(100000, 'a'));
  int status = -1;
  for (const char* name : {"NOTHERE.BIN", "SUB"}) {
    // Nothing may reach standard output, not even a header.
    EXPECT_EQ(run(name, {name, 0, std::nullopt}, status), "");
    EXPECT_EQ(status, 1) << name;
    EXPECT_NE(err_text.find(name), std::string::npos) << err_text;
  }
  // /dev/full opens normally and fails writes with "no space left". Buffering can delay that
  // error, so the command has to notice it before it returns: the fclose below comes too late to
  // change the status.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  run("A.BIN", {"A.BIN", 0, std::nullopt}, status, full);
  std::fclose(full);
  EXPECT_EQ(status, 1);
  EXPECT_NE(err_text.find("cannot write"), std::string::npos) << err_text;
}

}  // namespace
}  // namespace bl::test
