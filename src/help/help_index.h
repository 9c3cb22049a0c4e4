#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bl {

// The help file: CR LF text, pages separated by lines that begin with a form feed. Each
// page is a header line (a key character, then the title) and body lines, shown in leaves
// of up to 20 lines. These are the pure rules for indexing it and reading its leaves.

inline constexpr int kHelpMarkers = 50;      // page markers noted, so at most 49 pages
inline constexpr int kHelpLeaves = 40;       // leaves measured on one page
inline constexpr int kHelpLeafLines = 20;    // lines of one leaf
inline constexpr int kHelpBodyWidth = 73;    // characters shown of a body line
inline constexpr int kHelpTitleWidth = 54;   // characters shown of a page title
inline constexpr int kHelpLineRead = 79;     // characters read of one line (a line buffer of 80)
inline constexpr uint8_t kFormFeed = 0x0C;
inline constexpr uint8_t kLeafBreak = 0x14;

// Random access to the help file's bytes.
class HelpSource {
 public:
  virtual ~HelpSource() = default;
  // Reads up to n bytes at pos; fewer (or none) at the end of the file.
  virtual int32_t read_at(int64_t pos, uint8_t* buffer, int32_t n) = 0;
};

// A help file held in memory (tests, fuzzing).
class MemoryHelpSource final : public HelpSource {
 public:
  explicit MemoryHelpSource(std::string_view bytes) : bytes_(bytes) {}
  int32_t read_at(int64_t pos, uint8_t* buffer, int32_t n) override;

 private:
  std::string_view bytes_;
};

// Byte and line reads over a source through one block buffer, so that the character-wise
// scans make few reads.
class HelpReader {
 public:
  explicit HelpReader(HelpSource& source) : source_(source) {}

  // The byte at pos, or -1 past the end of the file.
  int byte_at(int64_t pos);

  struct Line {
    std::string text;   // without its line end, at most kHelpLineRead characters
    int64_t next = 0;   // where the following line starts
    bool at_end = false;     // there was no line: pos is at the end of the file
    bool form_feed = false;  // the line begins with a form feed (a page marker)
  };
  // Reads the text line at pos as a text-mode read does (CR LF is the line end); a line
  // longer than kHelpLineRead keeps its start and the rest is skipped.
  Line read_line(int64_t pos);

  // Drops the buffer, so the next read goes to the source again.
  void invalidate() { buffer_len_ = 0; }

 private:
  HelpSource& source_;
  static constexpr int32_t kBlock = 4096;
  alignas(64) std::array<uint8_t, kBlock> buffer_{};
  int64_t buffer_pos_ = 0;
  int32_t buffer_len_ = 0;
};

// Where every page starts: the position after each marker's form feed, CR and LF.
struct HelpPages {
  std::array<int64_t, kHelpMarkers> page_offsets{};
  int16_t markers = 0;
  int16_t last_page = -1;  // markers - 2; below 0 when the file holds no page
};

// Notes every page marker (up to kHelpMarkers). A file cut off after a page's header,
// without its closing marker, gets one at its end, so its last page still shows.
HelpPages index_help_pages(HelpReader& reader);

// Shows ">" as the arrow 10h, the middle dot FAh and 14h as blanks (NUL as a blank, so no
// text stops early); true when the line held a 14h, which ends its leaf.
bool convert_help_line(std::string& line);

// The page's number character: 0-9 for pages 0 to 9, A-Z from page 10 on.
char help_page_char(int page);

struct HelpLeaf {
  std::string text;        // the lines, each followed by '~'
  int16_t lines = 0;       // lines read
  int16_t items = 0;       // lines shown: a '~' inside a line makes two
  int64_t next = 0;        // where the next leaf starts
  bool end_of_page = false;
};

// Reads the leaf that starts at pos: up to kHelpLeafLines lines, fewer when a line holds
// 14h, and none past the page's end (a marker line or the end of the file).
HelpLeaf read_help_leaf(HelpReader& reader, int64_t pos);

// One page measured: its title and where each of its leaves starts.
struct HelpPageLayout {
  std::string title;  // converted, at most kHelpTitleWidth characters
  std::array<int64_t, kHelpLeaves + 1> leaf_offsets{};
  int16_t last_leaf = 0;
  int16_t page_height = 1;  // the most lines shown by one leaf (at least 1)
};

// Reads the header at page_offset and measures the leaves; a page without body lines has
// one empty leaf, and a page longer than kHelpLeaves leaves is cut after the last of them.
HelpPageLayout measure_help_page(HelpReader& reader, int64_t page_offset);

// Down is allowed when the next leaf holds text of this page: it starts at least 4 bytes
// before the next page's header.
bool help_leaf_follows(const HelpPageLayout& layout, int16_t leaf, int64_t next_page_offset);

}  // namespace bl
