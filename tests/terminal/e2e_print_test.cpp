// The real program in a pseudo-terminal prints a sample file to the listing file beside
// it; the file holds the expected bytes, and `bytelore --list` writes the same listing.
#include <gtest/gtest.h>
#include <utime.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

const std::string kArrow = "\xCD\x10";  // ═►

// A folder with the program (so the listing file is made there) and a sample
// file of 40 bytes dated 2025-03-04 05:06 local time.
struct PrintFolder : E2eFolder {
  PrintFolder() : E2eFolder("bp") {
    place_program(path);
    for (int i = 0; i < 40; ++i) data += static_cast<char>(0x30 + i);
    data[5] = '\x01';
    data[20] = '\x1A';
    add_file("sample.bin", data);
    std::tm tm{};
    tm.tm_year = 2025 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 5;
    tm.tm_min = 6;
    tm.tm_isdst = -1;
    const utimbuf times{std::mktime(&tm), std::mktime(&tm)};
    utime((path / "sample.bin").c_str(), &times);
  }
  std::string data;
};

std::string command_output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// The print date and time ("mm-dd-yy   Time═►hh:mm") of a listing's third line blanked,
// since the two listings are made a moment apart.
std::string without_print_time(std::string listing) {
  const std::string mark = "Print Date" + kArrow;
  const size_t at = listing.find(mark);
  if (at != std::string::npos) listing.replace(at + mark.size(), 8 + 3 + 4 + 2 + 5, 22, '#');
  return listing;
}

TEST(EndToEnd, PrintToTheListingFileAndTheSameWithList) {
  PrintFolder folder;
  PtyHarness pty;
  ASSERT_TRUE(start_program(pty, {(folder.path / "bytelore").string(), "/Fsample.bin", "/G0", "/T7"}, "SAMPLE.BIN"))
      << pty.screen_text();
  pty.send("P");
  ASSERT_TRUE(pty.wait_for_text("Print full file")) << pty.screen_text();
  ASSERT_TRUE(pty.wait_for_text("BYTELORE.PRN")) << pty.screen_text();
  pty.send("P");
  ASSERT_TRUE(pty.wait_for_text("Printing Complete")) << pty.screen_text();
  EXPECT_TRUE(pty.wait_for_text("Print      40/40")) << pty.screen_text();
  pty.send(" ");
  pty.wait_quiet();
  pty.send("X");
  pty.wait_quiet();
  pty.send("\r");
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();

  const std::string listing = folder.read("bytelore.prn");
  const std::string name_line = "\r\n          File Name" + kArrow + "C:";
  ASSERT_EQ(listing.rfind(name_line, 0), 0u) << listing;
  const size_t name_end = listing.find("\\SAMPLE.BIN\r\n");
  ASSERT_NE(name_end, std::string::npos) << listing;
  const std::string rest = without_print_time(listing.substr(name_end));
  EXPECT_EQ(rest, "\\SAMPLE.BIN\r\n"
                  "          File Date" + kArrow + "03-04-25   Time" + kArrow + "05:06    Size" + kArrow + "40\r\n" +
                  "         Print Date" + kArrow + std::string(22, '#') + "   Start" + kArrow + "0         End" +
                  kArrow + "40\r\n" +
                  "\r\n      0  30 31 32 33 34 01 36 37  38 39 3A 3B 3C 3D 3E 3F  |01234\xA8" "6789:;<=>?|"
                  "\r\n     16  40 41 42 43 1A 45 46 47  48 49 4A 4B 4C 4D 4E 4F  |@ABC\xA8" "EFGHIJKLMNO|"
                  "\r\n     32  50 51 52 53 54 55 56 57 " + std::string(25, ' ') + " |PQRSTUVW" + std::string(8, ' ') +
                  "|\x0C");

  const std::string listed = command_output("'" + (folder.path / "bytelore").string() + "' --list '" +
                                            (folder.path / "sample.bin").string() + "'");
  EXPECT_EQ(without_print_time(listed), without_print_time(listing));
}

// --list --utf8 of all 256 byte values shows each byte as the View screen does: the
// character column of the listing is the page window's, cell for cell.
TEST(EndToEnd, Utf8ListingShowsTheGlyphsOfTheScreen) {
  E2eFolder folder{"bu"};
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  folder.add_file("all.bin", all);
  PtyHarness pty;
  // The help file stands beside the program under test: no notice comes first.
  ASSERT_TRUE(pty.start({BYTELORE_PATH, "all.bin", "/G0"}) && pty.wait_for_text("ALL.BIN")) << pty.screen_text();
  pty.send("v");
  ASSERT_TRUE(pty.wait_for_text("SEARCH FOR")) << pty.screen_text();
  pty.wait_quiet();

  const std::string listed = command_output("'" + std::string(BYTELORE_PATH) + "' --list --utf8 all.bin");
  std::vector<std::string> lines;
  for (size_t at = 0; at < listed.size();) {
    const size_t end = listed.find('\n', at);
    lines.push_back(listed.substr(at, end - at));
    at = end + 1;
  }
  int checked = 0;
  for (const std::string& l : lines) {
    if (l.size() < 9 || l[7] != ' ' || l[8] != ' ' || l.find("═►") != std::string::npos) continue;
    const int offset = std::stoi(l.substr(0, 7));
    const int row = 3 + offset / 16;  // page line j stands on terminal row 3 + j
    std::string screen;
    for (int col = 60; col < 76; ++col) screen += pty.cell(row, col).text;
    EXPECT_EQ(l.substr(59), "|" + screen + "|") << "line of offset " << offset;
    ++checked;
  }
  EXPECT_EQ(checked, 16);
}

// To a terminal the --utf8 listing goes as it is: its glyphs are not converted again.
TEST(EndToEnd, Utf8ListingToATerminalShowsTheSameGlyphs) {
  E2eFolder folder{"bt"};
  folder.add_file("faces.bin", "\x01\x02\xC9\xDB");
  PtyHarness pty;
  ASSERT_TRUE(pty.start({BYTELORE_PATH, "--list", "--utf8", "faces.bin"}));
  ASSERT_TRUE(pty.wait_exit());
  EXPECT_EQ(pty.exit_code(), 0);
  EXPECT_NE(pty.screen_text().find("|☺☻╔█            |"), std::string::npos) << pty.screen_text();
}

}  // namespace
}  // namespace bl::test
