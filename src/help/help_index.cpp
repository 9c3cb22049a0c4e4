#include "help/help_index.h"

#include <algorithm>
#include <cstring>

namespace bl {

int32_t MemoryHelpSource::read_at(int64_t pos, uint8_t* buffer, int32_t n) {
  if (pos < 0 || n <= 0 || pos >= static_cast<int64_t>(bytes_.size())) return 0;
  const size_t count = std::min<size_t>(static_cast<size_t>(n), bytes_.size() - static_cast<size_t>(pos));
  std::memcpy(buffer, bytes_.data() + pos, count);
  return static_cast<int32_t>(count);
}

int HelpReader::byte_at(int64_t pos) {
  if (pos < 0) return -1;
  if (pos < buffer_pos_ || pos >= buffer_pos_ + buffer_len_) {
    buffer_pos_ = pos - pos % kBlock;
    buffer_len_ = std::clamp(source_.read_at(buffer_pos_, buffer_.data(), kBlock), 0, kBlock);
    if (pos >= buffer_pos_ + buffer_len_) return -1;
  }
  return buffer_[static_cast<size_t>(pos - buffer_pos_)];
}

HelpReader::Line HelpReader::read_line(int64_t pos) {
  Line line;
  int c = byte_at(pos);
  if (c < 0) {
    line.at_end = true;
    line.next = pos;
    return line;
  }
  line.form_feed = c == kFormFeed;
  // One character more than is kept, so that a CR right before the LF can still be seen.
  constexpr size_t kHeld = kHelpLineRead + 1;
  size_t raw = 0;
  int64_t p = pos;
  for (; (c = byte_at(p)) >= 0; ++p) {
    if (c == '\n') {
      if (raw <= kHeld && !line.text.empty() && line.text.back() == '\r') line.text.pop_back();
      ++p;
      break;
    }
    if (raw++ < kHeld) line.text += static_cast<char>(c);
  }
  if (line.text.size() > static_cast<size_t>(kHelpLineRead)) line.text.resize(kHelpLineRead);
  line.next = p;
  return line;
}

HelpPages index_help_pages(HelpReader& reader) {
  HelpPages pages;
  int64_t pos = 0;
  HelpReader::Line line = reader.read_line(pos);
  while (!line.at_end) {
    if (!line.form_feed) {
      pos = line.next;
      line = reader.read_line(pos);
      continue;
    }
    if (pages.markers == kHelpMarkers) break;  // the table is full: later pages are not offered
    // The header follows the form feed and its CR LF; its own line is never a marker.
    const int64_t header = pos + 3;
    pages.page_offsets[pages.markers++] = header;
    pos = reader.read_line(header).next;
    line = reader.read_line(pos);
  }
  // A file cut off after a page's header, without the closing marker: close the page at
  // the end of the file, so that what is there can be shown.
  if (line.at_end && pages.markers > 0 && pages.markers < kHelpMarkers &&
      reader.byte_at(pages.page_offsets[pages.markers - 1]) >= 0)
    pages.page_offsets[pages.markers++] = line.next + 3;
  pages.last_page = static_cast<int16_t>(pages.markers - 2);
  return pages;
}

bool convert_help_line(std::string& line) {
  bool leaf_break = false;
  for (char& ch : line) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == kLeafBreak) {
      leaf_break = true;
      ch = ' ';
    } else if (c == '>') {
      ch = '\x10';
    } else if (c == 0xFA || c == 0x00) {
      ch = ' ';
    }
  }
  return leaf_break;
}

char help_page_char(int page) {
  return static_cast<char>(page < 10 ? '0' + page : 'A' + (page - 10));
}

HelpLeaf read_help_leaf(HelpReader& reader, int64_t pos) {
  HelpLeaf leaf;
  leaf.next = pos;
  while (true) {
    HelpReader::Line line = reader.read_line(leaf.next);
    if (line.at_end || line.form_feed) {
      leaf.end_of_page = true;
      leaf.next = line.next;
      return leaf;
    }
    leaf.next = line.next;
    const bool leaf_break = convert_help_line(line.text);
    if (line.text.size() > static_cast<size_t>(kHelpBodyWidth)) line.text.resize(kHelpBodyWidth);
    leaf.text += line.text;
    leaf.text += '~';
    ++leaf.lines;
    leaf.items = static_cast<int16_t>(leaf.items + 1 + std::count(line.text.begin(), line.text.end(), '~'));
    if (leaf_break || leaf.lines == kHelpLeafLines) return leaf;
  }
}

HelpPageLayout measure_help_page(HelpReader& reader, int64_t page_offset) {
  HelpPageLayout layout;
  const HelpReader::Line header = reader.read_line(page_offset);
  std::string title = header.text.substr(0, kHelpTitleWidth + 1);
  convert_help_line(title);
  if (!title.empty()) layout.title = title.substr(1);  // the page key is not shown
  layout.leaf_offsets[0] = header.next;

  int last = kHelpLeaves - 1;  // a page longer than the table is cut here
  int height = 0;
  for (int k = 0; k < kHelpLeaves; ++k) {
    const HelpLeaf leaf = read_help_leaf(reader, layout.leaf_offsets[k]);
    layout.leaf_offsets[k + 1] = leaf.next;
    height = std::max<int>(height, std::min<int>(leaf.items, kHelpLeafLines));
    if (leaf.end_of_page) {
      last = leaf.lines > 0 ? k : k - 1;
      break;
    }
  }
  layout.last_leaf = static_cast<int16_t>(std::max(last, 0));
  layout.page_height = static_cast<int16_t>(std::max(height, 1));
  return layout;
}

bool help_leaf_follows(const HelpPageLayout& layout, int16_t leaf, int64_t next_page_offset) {
  return leaf >= 0 && leaf < layout.last_leaf && layout.leaf_offsets[leaf + 1] + 4 <= next_page_offset;
}

}  // namespace bl
