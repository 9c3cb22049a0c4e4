#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace bl {

// No page can have this offset: the next page drawing reads the page afresh.
inline constexpr int64_t kNoPage = -400;

// The state of the one open file, shared by the page display, the searches, editing,
// blocks and printing. Offsets and sizes are 64-bit; for files under 2 GiB every value
// is the one a 32-bit program would hold.
struct CurrentFile {
  int16_t handle = 0;           // 0: no file open
  // Opened for reading only (the user may not write it, or a block device): it can be
  // viewed, searched, counted and printed; whatever would change it is refused.
  bool read_only = false;
  std::string file_name;        // 8.3 name inside data_path, at most 12 characters
  std::string full_path;        // the path it was opened under
  // The host's own name (code page 437) when file_name is only its alias
  // ("Quarterly Report.text" for QUARTE~1.TEX); empty for a plain 8.3 name.
  std::string host_name;
  int64_t file_size = 0;
  int64_t page_offset = 0;
  int64_t loaded_offset = 0;    // the offset page_buffer holds and the window shows
  alignas(64) std::array<uint8_t, 320> page_buffer{};
  int16_t page_length = 0;
  int16_t cursor_index = 0;
  int16_t cursor_row = 0;
  int16_t cursor_column = 0;
  bool block_modified = false;
  std::string backup_name;
  bool backup_made = false;
  int64_t last_found = 0;       // negative: no match
  std::array<int64_t, 200> found_history{};  // matches found, for the backward search
  int16_t found_count = 0;
  bool search_restart = true;

  static constexpr size_t kNameMax = 12;
  static constexpr size_t kFullPathMax = 79;  // data path, backslash and file name
};

}  // namespace bl
