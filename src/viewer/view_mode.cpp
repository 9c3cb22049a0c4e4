/*
 * Shows the file a page at a time in a loop that takes one key per pass. A key is tested first for
 * leaving; otherwise it moves the page offset kept in the current file, or starts a go-to, a
 * search or a count. The offset is clamped at the end of each pass, so the moving rules may
 * overshoot the file. The free functions work on their arguments alone, and only the class touches
 * shared state.
 */
#include "viewer/view_mode.h"

#include <algorithm>

#include "display/keyhelp_line.h"
#include "screen/ui.h"
#include "search/count_replace.h"
#include "search/search_dialog.h"
#include "search/search_engine.h"

namespace bl {

// Measures where the page ends, not where it starts: in a file of 3200 bytes offset 0 gives 320 *
// 19 / 3200 = 1, and offset 2880 gives 19. A page reaching past the end would give more, hence the
// cap.
int marker_row(int64_t page_offset, int64_t file_size) {
  if (file_size <= 0) return 0;
  // 128-bit product: no offset of a 64-bit file overflows it.
  const __int128 b = (static_cast<__int128>(std::max<int64_t>(page_offset, 0)) + kPageBytes) * 19 / file_size;
  return static_cast<int>(std::min<__int128>(b, 19));
}

bool moved_offset(const KeyEvent& key, int64_t p, int64_t file_size, int64_t& result) {
  if (key.char_code == 0x0D) {
    result = p + kPageBytes;
    return true;
  }
  if (key.char_code != 0) return false;
  switch (key.scan_code) {
    case scan::Home: result = 0; return true;
    // Division truncates toward zero, so Up at offset 0 stays at 0; from inside a line it goes to
    // that line's start.
    case scan::Up: result = (p - 1) / kLineBytes * kLineBytes; return true;
    case scan::Down: result = (p + kLineBytes) / kLineBytes * kLineBytes; return true;
    case scan::PgUp: result = (p - 1) / kPageBytes * kPageBytes; return true;
    case scan::PgDn:
      // Refused when no byte follows this page. Otherwise the result is aligned: from offset 100
      // it is 420 / 320 * 320 = 320.
      if (p + kPageBytes >= file_size) return false;
      result = (p + kPageBytes) / kPageBytes * kPageBytes;
      return true;
    // A size that is a multiple of 320 gives the size itself, an empty page that the clamp lets
    // stand.
    case scan::End: result = file_size / kPageBytes * kPageBytes; return true;
    default: return false;
  }
}

bool clamp_offset(int64_t& page_offset, int64_t file_size) {
  // Enter can lead here, as it adds a page without looking at the file size.
  if (page_offset > file_size) page_offset = file_size / kLineBytes * kLineBytes;
  if (page_offset >= 0) return false;
  page_offset = 0;
  return true;
}

int16_t leaving_result(const KeyEvent& key) {
  if (key.char_code == 0) {
    switch (key.scan_code) {
      case scan::F10: return 0;
      case scan::Left: return 'U';
      case scan::Right: return 'E';
      default: return -1;
    }
  }
  switch (key.char_code) {
    case 0x1B: return 0;
    case 'E': case 'e': return 'E';
    case 'P': case 'p': return 'P';
    case 'U': case 'u': return 'U';
    case 'X': case 'x': return 'X';
    default: return -1;
  }
}

ViewMode::ViewMode(Ui& ui, CurrentFile& file, SearchState& search, HelpContext& help, PageView& page,
                   SearchDialog& dialog, SearchEngine& engine, CountReplace& counter)
    : ui_(ui), file_(file), search_(search), help_(help), page_(page), dialog_(dialog),
      engine_(engine), counter_(counter) {}

void ViewMode::act_on_key(const KeyEvent& key) {
  int64_t moved = 0;
  if (moved_offset(key, file_.page_offset(), file_.file_size(), moved)) {
    file_.set_page_offset(moved);
    if (key.char_code == 0 && key.scan_code == scan::Home) search_.search_restart = true;
    return;
  }
  if (key.char_code != 0) return;
  switch (key.scan_code) {
    case scan::F3:
      help_.set_help_leaf(1);
      page_.go_to_offset();
      break;
    case scan::F4:
      dialog_.cursor_row = 10;
      help_.set_help_leaf(2);
      dialog_.search_dialog(2);
      break;
    case scan::F5:
      help_.set_help_leaf(3);
      engine_.search_forward();
      break;
    case scan::ShiftF5:
      help_.set_help_leaf(3);
      engine_.search_backward();
      break;
    case scan::F6:
      help_.set_help_leaf(4);
      counter_.count_occurrences();
      break;
    default:
      break;
  }
}

int16_t ViewMode::view_mode() {
  page_.open_window();
  ui_.keys.set_busy_notice(false);
  help_.set_help_context(help_page::kViewMode);
  engine_.dialog_leaf = help_leaf::kViewSearch;
  counter_.dialog_leaf = help_leaf::kViewSearch;

  int16_t result = -1;
  // 0 is a real result (Esc or F10), so only a negative one keeps the loop going.
  while (result < 0) {
    const int marker = marker_row(file_.page_offset(), file_.file_size());
    page_.put_marker(marker, true);
    page_.draw_page();
    help_.set_help_leaf(0);
    ui_.messages.show_keyhelp(kViewModeKeys);
    ui_.keys.get_key();
    // Erased before the key acts, while `marker` still names the row that was drawn.
    page_.put_marker(marker, false);
    const KeyEvent key = ui_.keys.last_key();
    result = leaving_result(key);
    if (result < 0) act_on_key(key);
    int64_t offset = file_.page_offset();
    if (clamp_offset(offset, file_.file_size())) search_.search_restart = true;
    file_.set_page_offset(offset);
  }
  page_.close_window();
  ui_.keys.set_busy_notice(true);
  return result;
}

}  // namespace bl
