/*
 * Manages the temporary directories of file tests and turns screen memory into strings to compare.
 * Rows and columns count from 1, and a column range includes both its ends.
 */
#include "support/test_platform.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "display/screen.h"

namespace bl::test {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "bytelore-test-XXXXXX").string();
  // mkdtemp overwrites the X's in templ itself, so templ then holds the directory's real name.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& contents) const {
  const auto p = path_ / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << contents;
  return p;
}

std::string TempDir::read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::stringstream ss;
  // A missing file reads as an empty string, just like an empty one.
  ss << in.rdbuf();
  return ss.str();
}

TestPlatform::TestPlatform()
    : platform_(std::make_unique<Platform>(Platform{console, keyboard, mouse, no_files, clock, speaker})) {}

std::string row_text(const VideoMemory& video, int row, int from, int to) {
  std::string s;
  for (int x = from; x <= to; ++x) s += static_cast<char>(video.at(x, row).ch);
  return s;
}

std::string row_glyphs(const VideoMemory& video, int row, int from, int to) {
  std::string s;
  for (int x = from; x <= to; ++x) s += cp437_glyph_utf8(video.at(x, row).ch);
  return s;
}

uint8_t attr_at(const VideoMemory& video, int x, int y) { return video.at(x, y).attr; }

std::string window_lines(const VideoMemory& video, const WindowDesc& w) {
  std::string text;
  // w.x and w.y are the frame's corner: with y 5 and rows 3, screen rows 6 to 8 are read.
  for (int y = w.y + 1; y <= w.y + w.rows; ++y) {
    std::string line = row_text(video, y, w.x + 1, w.x + w.width);
    trim_right(line);
    // The mark keeps blank lines countable: two of them give "~~".
    text += line + "~";
  }
  return text;
}

std::string screen_dump(const VideoMemory& video) {
  std::string s;
  for (int y = 1; y <= kScreenRows; ++y) s += row_glyphs(video, y) + "\n";
  return s;
}

}  // namespace bl::test
