// The listing's bytes: headers, data lines, gaps, the empty line every ten lines, control
// characters, the range rules and the ways a listing ends. Expected texts are written
// from the format's column rules, not taken from the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "print/listing_writer.h"
#include "platform/cp437.h"
#include "print/print_listing.h"
#include "support/test_platform.h"

namespace bl::test {
namespace {

const std::string kArrow = "\xCD\x10";  // ═►

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

struct StringSink final : ListingSink {
  std::string text;
  int writes = 0;
  int fail_after = -1;  // writes that succeed before every later one fails
  size_t size = kLargeWrite;
  size_t largest = 0;
  size_t write_size() const override { return size; }
  bool write(const char* data, size_t n) override {
    if (fail_after >= 0 && writes >= fail_after) return false;
    ++writes;
    largest = std::max(largest, n);
    text.append(data, n);
    return true;
  }
};

struct CountingProgress final : ListingProgress {
  int calls = 0;
  std::vector<int64_t> shown;
  std::function<bool(int)> cancel = [](int) { return false; };
  bool after_lines(int64_t s) override {
    shown.push_back(s);
    return cancel(++calls);
  }
};

struct ListingTest : ::testing::Test {
  std::unique_ptr<TestPlatform> tp = TestPlatform::with_files();
  Dos& dos = tp->dos();
  int16_t handle = 0;
  int64_t size = 0;
  StringSink sink;
  CountingProgress progress;
  ControlCharCodes codes;
  ListingOutcome outcome;

  void make_file(const std::string& contents) {
    tp->dir->write("DATA.BIN", contents);
    const auto r = dos.open("C:\\DATA.BIN", OpenMode::read);
    ASSERT_TRUE(r.ok());
    handle = r.value;
    size = static_cast<int64_t>(contents.size());
  }
  ~ListingTest() override {
    if (handle > 0) (void)dos.close(handle);
  }

  // The listing without its header: the data lines and the form feed.
  std::string lines(int64_t first, int64_t last) {
    ListingHeader header;
    header.path = "C:\\DATA.BIN";
    const ListingFormatter formatter(codes);
    outcome = write_listing(dos, {handle, size, first, last}, header, formatter, sink, progress);
    const std::string head = listing_header(header);
    EXPECT_EQ(sink.text.substr(0, head.size()), head);
    return sink.text.substr(head.size());
  }
};

TEST(ListingHeader, ThreeLinesWithTwoDigitYearsAndTheRangeAsGiven) {
  ListingHeader h;
  h.path = "C:\\WORK\\DATA.BIN";
  h.stamp = {static_cast<uint16_t>(14 << 11 | 30 << 5), static_cast<uint16_t>((2026 - 1980) << 9 | 12 << 5 | 19)};
  h.file_size = 12345;
  h.now = {2026, 12, 20, 9, 5, 7};
  h.first = 96;
  h.last = 100;
  EXPECT_EQ(listing_header(h),
            "\r\n          File Name" + kArrow + "C:\\WORK\\DATA.BIN\r\n" +
            "          File Date" + kArrow + "12-19-26   Time" + kArrow + "14:30    Size" + kArrow + "12345\r\n" +
            "         Print Date" + kArrow + "12-20-26   Time" + kArrow + "09:05   Start" + kArrow + "96     " +
            "   End" + kArrow + "100\r\n");

  // Years of the 1980s and of 2000-2009 keep two digits.
  h.stamp.date = static_cast<uint16_t>((1989 - 1980) << 9 | 1 << 5 | 2);
  h.now.year = 2003;
  const std::string text = listing_header(h);
  EXPECT_NE(text.find("File Date" + kArrow + "01-02-89"), std::string::npos) << text;
  EXPECT_NE(text.find("Print Date" + kArrow + "12-20-03"), std::string::npos) << text;
}

TEST_F(ListingTest, TwentyBytesGiveAFullLineAndAPaddedOne) {
  make_file("ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(lines(0, 20),
            "\r\n      0  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  |ABCDEFGHIJKLMNOP|"
            "\r\n     16  51 52 53 54 " + blanks(12 * 3) + " " + " |QRST" + blanks(12) + "|" + "\x0C");
  EXPECT_EQ(outcome.end, ListingEnd::complete);
  EXPECT_EQ(outcome.shown, 20);  // the smaller of 16 + 15 and the end
}

TEST_F(ListingTest, LastLineOfExactlyEightBytesKeepsTheGap) {
  make_file(std::string(16, 'a') + "01234567");
  const std::string text = lines(0, 24);
  EXPECT_EQ(text.substr(text.find("\r\n     16")),
            "\r\n     16  30 31 32 33 34 35 36 37 " + blanks(1 + 8 * 3) + " |01234567" + blanks(8) + "|\x0C");
}

// Every line, whatever its length, has 77 characters with the pairs and bars in place.
TEST_F(ListingTest, EveryLineLengthLinesUpTheColumns) {
  for (int n = 1; n <= 16; ++n) {
    std::string data;
    for (int i = 0; i < n; ++i) data += static_cast<char>('A' + i);
    const ListingFormatter formatter(ControlCharCodes{});
    char out[ListingFormatter::kLineMax];
    const char* end = formatter.format_line(out, 0, reinterpret_cast<const uint8_t*>(data.data()), n);
    const std::string line(static_cast<const char*>(out) + 2, end);  // behind the CR LF
    ASSERT_EQ(line.size(), 77u) << "n=" << n;
    EXPECT_EQ(line[59], '|') << "n=" << n;
    EXPECT_EQ(line[76], '|') << "n=" << n;
    for (int i = 0; i < n; ++i) {
      const size_t column = static_cast<size_t>(i < 8 ? 10 + 3 * i : 11 + 3 * i);
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", 'A' + i);
      EXPECT_EQ(line.substr(column - 1, 2), hex) << "n=" << n << " i=" << i;
      EXPECT_EQ(line[60 + i], 'A' + i) << "n=" << n << " i=" << i;
    }
  }
}

// Full lines of every byte value in each form (shown, passed between codes, UTF-8, hex
// offsets), at offsets of every width around the seven columns, against the line built
// from the column rules one field at a time.
TEST_F(ListingTest, FullLinesOfEveryByteValueInEachForm) {
  struct Form {
    ControlCharCodes codes;
    ListingStyle style;
  } forms[] = {{{}, {}}, {{true, "\x1B[", "]"}, {}}, {{}, {true, false}}, {{}, {false, true}}};
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = static_cast<char>(b);
  for (const Form& f : forms) {
    const ListingFormatter formatter(f.codes, f.style);
    const char* end_of_line = f.style.utf8 ? "\n" : "\r\n";
    for (const int64_t base : {int64_t{0}, int64_t{999920}, int64_t{9999840}, int64_t{0xFFFFF00}, int64_t{1} << 40})
      for (int k = 0; k < 16; ++k) {
        const int64_t offset = base + 16 * k;
        const auto* bytes = reinterpret_cast<const uint8_t*>(all.data()) + 16 * k;
        std::string expected;
        if (offset / 16 % 10 == 0 && offset != 0) expected += end_of_line;
        expected += end_of_line;
        char field[32];
        std::snprintf(field, sizeof field, f.style.hex_offsets ? "%07llX  " : "%7lld  ", static_cast<long long>(offset));
        expected += field;
        for (int i = 0; i < 16; ++i) {
          std::snprintf(field, sizeof field, i == 8 ? " %02X " : "%02X ", bytes[i]);
          expected += field;
        }
        expected += " |";
        for (int i = 0; i < 16; ++i) {
          const uint8_t b = bytes[i];
          if (f.style.utf8)
            expected += cp437_glyph_utf8(b);
          else if (f.codes.pass && b < 0x20 && b != 0x1A)
            expected += f.codes.start + static_cast<char>(b) + f.codes.end;
          else
            expected += static_cast<char>(b < 0x20 ? 0xA8 : b);
        }
        expected += "|";
        char out[ListingFormatter::kLineMax];
        const char* end = formatter.format_line(out, offset, bytes, 16);
        ASSERT_EQ(std::string(static_cast<const char*>(out), end), expected)
            << "offset " << offset << " utf8 " << f.style.utf8 << " pass " << f.codes.pass;
      }
  }
}

TEST_F(ListingTest, ControlCharactersShownOrPassedBetweenTheCodes) {
  const std::string data = std::string("A\x01\x1A\x1F\x7F\xA8\xFF", 7);
  struct Case {
    bool pass;
    const char *start, *end;
    std::string column;
  } cases[] = {
      {false, "<", ">", std::string("A\xA8\xA8\xA8\x7F\xA8\xFF", 7)},
      // 1Ah never reaches the printer; 80h-FFh and 7Fh are written as they are.
      {true, "\x1B(", ")", std::string("A\x1B(\x01)\xA8\x1B(\x1F)\x7F\xA8\xFF", 13)},
      {true, "", "", std::string("A\x01\xA8\x1F\x7F\xA8\xFF", 7)},
  };
  make_file(data);
  for (const Case& c : cases) {
    codes = {c.pass, c.start, c.end};
    sink.text.clear();
    const std::string text = lines(0, 7);
    const size_t bar = text.find(" |");
    ASSERT_NE(bar, std::string::npos);
    EXPECT_EQ(text.substr(bar + 2), c.column + blanks(9) + "|\x0C") << "pass=" << c.pass << " start=" << c.start;
  }
}

TEST_F(ListingTest, RangeRules) {
  std::string data(100, '.');
  make_file(data);
  struct Case {
    int64_t first, last;
    std::vector<std::string> offsets;  // the lines listed
    ListingEnd end;
  } cases[] = {
      {16, 17, {"     16"}, ListingEnd::complete},                 // a range inside a line: the whole line
      {32, 32, {}, ListingEnd::complete},                          // at its start: headers and form feed only
      {48, 10, {}, ListingEnd::complete},                          // below its start
      {64, 5000, {"     64", "     80", "     96"}, ListingEnd::complete},  // beyond the end
      {-32, 20, {"      0", "     16"}, ListingEnd::complete},     // no bytes before offset 0
  };
  for (const Case& c : cases) {
    sink.text.clear();
    const std::string text = lines(c.first, c.last);
    std::vector<std::string> offsets;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
      if (text.size() > at + 9) offsets.push_back(text.substr(at + 2, 7));
    EXPECT_EQ(offsets, c.offsets) << c.first << ".." << c.last;
    EXPECT_EQ(text.back(), '\x0C') << c.first << ".." << c.last;
    EXPECT_EQ(outcome.end, c.end) << c.first << ".." << c.last;
  }
}

// Counted from offset 0 of the file, not from the start of the range.
TEST_F(ListingTest, EmptyLineBeforeEveryTenthLineOfTheFile) {
  make_file(std::string(500, 'x'));
  const std::string text = lines(144, 500);
  for (const char* offset : {"    160", "    320", "    480"})
    EXPECT_NE(text.find(std::string("|\r\n\r\n") + offset + "  "), std::string::npos) << offset;
  for (const char* offset : {"    176", "    304", "    336"})
    EXPECT_NE(text.find(std::string("|\r\n") + offset + "  "), std::string::npos) << offset;
  EXPECT_EQ(text.rfind("\r\n    144  ", 0), 0u) << "the range's own start is no tenth line";
}

TEST_F(ListingTest, LargeFileInBlocksWithProgressEveryFewDozenLines) {
  std::string data(300000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  make_file(data);
  const std::string text = lines(0, size);
  EXPECT_EQ(outcome.end, ListingEnd::complete);
  const int64_t line_count = (size + 15) / 16;
  // 79 bytes a line, two more before every tenth, the form feed.
  EXPECT_EQ(static_cast<int64_t>(text.size()), line_count * 79 + (line_count - 1) / 10 * 2 + 1);
  // A line across the 64 KiB block boundary is whole.
  const int64_t boundary_line = 65536 / 16;
  char expected[16];
  std::snprintf(expected, sizeof expected, "\r\n%7lld  %02X", static_cast<long long>(boundary_line * 16),
                static_cast<uint8_t>(data[65536]));
  EXPECT_NE(text.find(expected), std::string::npos);
  ASSERT_GE(progress.calls, 2);
  EXPECT_LE(progress.calls, line_count / 32);  // never per line
  EXPECT_EQ(progress.shown.front(), 15);       // the first line reports at once
}

// A printer gets the listing in small writes, each soon after its lines are made.
TEST_F(ListingTest, ASinkForADeviceGetsSmallWrites) {
  make_file(std::string(20000, 'd'));
  sink.size = ListingSink::kDeviceWrite;
  const std::string text = lines(0, size);
  EXPECT_EQ(outcome.end, ListingEnd::complete);
  EXPECT_LE(sink.largest, ListingSink::kDeviceWrite + ListingFormatter::kLineMax);
  EXPECT_GE(sink.writes, static_cast<int>(text.size() / (ListingSink::kDeviceWrite + ListingFormatter::kLineMax)));
}

TEST_F(ListingTest, CancelStopsBehindTheLineAndStillWritesTheFormFeed) {
  make_file(std::string(1000, 'z'));
  progress.cancel = [](int call) { return call == 1; };
  const std::string text = lines(0, 1000);
  EXPECT_EQ(outcome.end, ListingEnd::cancelled);
  EXPECT_EQ(text, "\r\n      0  " + std::string("7A 7A 7A 7A 7A 7A 7A 7A  7A 7A 7A 7A 7A 7A 7A 7A  |") +
                      std::string(16, 'z') + "|\x0C");
}

TEST_F(ListingTest, AFileShortenedWhileListedEndsThereAndSaysSo) {
  make_file(std::string(200000, 'q'));
  progress.cancel = [&](int call) {
    if (call == 1) std::filesystem::resize_file(tp->dir->path() / "DATA.BIN", 100000);
    return false;
  };
  const std::string text = lines(0, size);
  EXPECT_EQ(outcome.end, ListingEnd::file_shortened);
  EXPECT_EQ(outcome.reached, 100000);
  EXPECT_NE(text.find("\r\n  99984  "), std::string::npos);
  EXPECT_EQ(text.find("\r\n 100000  "), std::string::npos);
  EXPECT_EQ(text.back(), '\x0C');
}

TEST_F(ListingTest, AFailedWriteStopsWithoutClaimingMore) {
  make_file(std::string(600000, 'w'));
  sink.fail_after = 2;  // the header and one block
  (void)lines(0, size);
  EXPECT_EQ(outcome.end, ListingEnd::write_failed);
  EXPECT_EQ(sink.writes, 2);
  EXPECT_NE(sink.text.back(), '\x0C');
}

}  // namespace
}  // namespace bl::test
