#include "viewer/edit_mode.h"

#include <algorithm>

#include "display/keyhelp_line.h"
#include "platform/cp437.h"
#include "platform/hex_digits.h"
#include "screen/ui.h"
#include "screen/window_op.h"
#include "search/count_replace.h"
#include "search/search_dialog.h"
#include "search/search_engine.h"
#include "document/read_only.h"
#include "viewer/view_mode.h"

namespace bl {

namespace {

// The leaves of edit mode's help page.
constexpr int16_t kKeysLeaf = 1, kPromptLeaf = 2, kGoToLeaf = 3, kSearchLeaf = help_leaf::kEditSearch,
                  kFoundLeaf = 5, kCountLeaf = 6;
constexpr int16_t kWriteIt = 2;  // the prompt's second item
constexpr int16_t kNormalCursor = 1, kBlockCursor = 2;

// Gives a setting its value back however edit mode ends (an Abort unwinds through it).
struct RestoreSetting {
  int16_t& setting;
  int16_t saved;
  ~RestoreSetting() { setting = saved; }
};

}  // namespace

CursorAdjustment adjust_cursor(int64_t& page_offset, int16_t& cursor_index, int64_t file_size) {
  CursorAdjustment a;
  int64_t cursor = cursor_index;
  if (cursor < 0) {
    cursor += kLineBytes;
    page_offset -= kLineBytes;
    a.leave_key_loop = true;
  } else if (cursor >= kPageBytes) {
    cursor -= kLineBytes;
    page_offset += kLineBytes;
    a.leave_key_loop = true;
  }
  if (cursor >= file_size - page_offset) {
    a.beep = true;
    cursor = file_size - page_offset - 1;
  }
  a.search_restart = clamp_offset(page_offset, file_size);
  // The steps above can leave the cursor off the page, where a data key would write
  // outside it: far in front of it after a go-to past the end (the page came back to the
  // end, the cursor did not), or behind the last byte of a file shorter than a line once
  // the page came back to 0. Both times the cursor goes to the file's last byte.
  const int64_t last = std::min<int64_t>(file_size - page_offset, kPageBytes) - 1;
  if (cursor < 0 || cursor > last) cursor = last;
  cursor_index = static_cast<int16_t>(cursor);
  return a;
}

EditMode::EditMode(Ui& ui, Settings& settings, CurrentFile& file, SearchState& search, EditCursor& cursor,
                   PageWindow& window, HelpContext& help, PageView& page, SearchDialog& dialog,
                   SearchEngine& engine, CountReplace& counter, BlockDialogs& blocks)
    : modified_prompt(window_at({.style = 11, .x = 30, .y = 12, .rows = 2, .fill_attr = slot_mark(0)})),
      prompt_title(cp437("┤ This DISPLAY BLOCK MODIFIED ├")),
      prompt_items(" Ignore changes                ~ Write it~"),
      ui_(ui), settings_(settings), file_(file), search_(search), cursor_(cursor), window_(window), help_(help), page_(page),
      dialog_(dialog), engine_(engine), counter_(counter), blocks_(blocks) {}

void EditMode::edit_mode() {
  // The mouse button that gives Esc elsewhere ends edit mode here: Esc is data in
  // character entry.
  const RestoreSetting button{settings_.button_key_2, settings_.button_key_2};
  settings_.button_key_2 = -scan::F10;
  help_.set_help_context(help_page::kEditMode);
  page_.open_window();
  ui_.keys.set_busy_notice(false);
  engine_.dialog_leaf = kSearchLeaf;
  counter_.dialog_leaf = kSearchLeaf;
  cursor_.index = 0;
  digit_phase_ = 0;
  marker_row_ = 1;
  leave_ = false;

  while (!leave_) {
    move_marker();
    // A page that could not be written stays, with the user's bytes, until it is
    // written or its changes are ignored.
    if (!flush_page()) file_.set_page_offset(file_.loaded_offset());
    page_.draw_page();
    run_key_loop();
  }
  page_.close_window();
  ui_.keys.set_busy_notice(true);
  ui_.screen.set_cursor_shape(kNormalCursor);
}

void EditMode::move_marker() {
  page_.put_marker(marker_row_, false);
  marker_row_ = marker_row(file_.page_offset(), file_.file_size());
  page_.put_marker(marker_row_, true);
}

EditMode::CursorCells EditMode::cursor_cells() const {
  const int row = cursor_.index / kLineBytes;
  const int c = cursor_.index - kLineBytes * row;
  return {window_.origin_y + row, window_.origin_x + 10 + 3 * c, window_.origin_x + 59 + c};
}

EditMode::CursorCells EditMode::place_cursor() {
  const CursorCells cells = cursor_cells();
  cursor_.row = static_cast<int16_t>(cursor_.index / kLineBytes);
  dialog_.cursor_row = cursor_.row;
  const int column = settings_.hex_entry != 0 ? cells.hex_x + digit_phase_ : cells.char_x;
  cursor_.column = static_cast<int16_t>(column - window_.origin_x);
  return cells;
}

void EditMode::run_key_loop() {
  Screen& s = ui_.screen;
  for (;;) {
    s.set_cursor_shape(kBlockCursor);
    const CursorCells cells = place_cursor();
    const uint8_t saved = s.get_attr(cells.char_x, cells.y);
    const auto cursor_attr = static_cast<uint8_t>(dialog_.desc.bar_attr);
    s.put_attr(cells.hex_x, cells.y, cursor_attr);
    s.put_attr(cells.hex_x + 1, cells.y, cursor_attr);
    s.put_attr(cells.char_x, cells.y, cursor_attr);
    s.set_cursor_pos(window_.origin_x + cursor_.column, cells.y);
    help_.set_help_leaf(kKeysLeaf);
    ui_.messages.show_keyhelp(kEditModeKeys);
    // Typed as characters, Ctrl+Z is the byte 1Ah; in hexadecimal entry it suspends.
    ui_.keys.get_key(settings_.hex_entry != 0 ? KeyInput::CtrlZ::suspends : KeyInput::CtrlZ::is_data);
    s.put_attr(cells.hex_x, cells.y, saved);
    s.put_attr(cells.hex_x + 1, cells.y, saved);
    s.put_attr(cells.char_x, cells.y, saved);

    const KeyEvent key = ui_.keys.last_key();
    bool leave_loop = false, refused = false;
    if (key.char_code == 0)
      leave_loop = act_on_command(key.scan_code);
    else
      refused = !act_on_data(static_cast<uint8_t>(key.char_code));
    int64_t offset = file_.page_offset();
    const CursorAdjustment a = adjust_cursor(offset, cursor_.index, file_.file_size());
    file_.set_page_offset(offset);
    if (a.beep && !refused) ui_.messages.beep();  // one beep for one key
    if (a.search_restart) search_.search_restart = true;
    if (leave_loop || a.leave_key_loop) return;
  }
}

// A search that found and showed a match puts the cursor on it. Without one, last_found
// may be -1 or an older match far from the page: the cursor then keeps its place.
void EditMode::cursor_to_match() {
  const int64_t d = search_.last_found - file_.page_offset();
  if (d >= 0 && d < kPageBytes) cursor_.index = static_cast<int16_t>(d);
}

bool EditMode::act_on_command(int16_t scan) {
  digit_phase_ = 0;
  int64_t moved = 0;
  switch (scan) {
    case scan::F2:
      settings_.hex_entry = settings_.hex_entry == 0 ? 1 : 0;
      return false;
    case scan::F3:
      if (!flush_page()) return false;
      help_.set_help_leaf(kGoToLeaf);
      page_.go_to_offset();
      return true;
    case scan::F4:
      if (!flush_page()) return false;
      dialog_.search_dialog(kSearchLeaf);
      cursor_to_match();
      return true;
    case scan::F5:
    case scan::ShiftF5: {
      if (!flush_page()) return false;
      help_.set_help_leaf(kFoundLeaf);
      const bool found = scan == scan::F5 ? engine_.search_forward() : engine_.search_backward();
      if (found) cursor_to_match();
      return true;
    }
    case scan::F6:
      if (!flush_page()) return false;
      help_.set_help_leaf(kCountLeaf);
      counter_.count_occurrences();
      return true;
    case scan::F7:
      if (!flush_page()) return false;
      if (refuse_read_only(ui_.messages, file_)) return true;
      dialog_.replace_form = true;
      dialog_.search_dialog(kSearchLeaf);
      dialog_.replace_form = false;
      return true;
    case scan::F10:
      leave_ = flush_page();
      return leave_;
    case scan::Home: cursor_.index = 0; return false;
    case scan::End: cursor_.index = kPageBytes - 1; return false;
    case scan::Up: cursor_.index -= kLineBytes; return false;
    case scan::Down: cursor_.index += kLineBytes; return false;
    case scan::Left: --cursor_.index; return false;
    case scan::Right: ++cursor_.index; return false;
    case scan::PgUp:
    case scan::PgDn:
      if (moved_offset(extended_key(scan), file_.page_offset(), file_.file_size(), moved)) file_.set_page_offset(moved);
      cursor_.index = 0;
      return true;
    case scan::CtrlHome:
      file_.set_page_offset(0);
      cursor_.index = 0;
      search_.search_restart = true;
      return true;
    case scan::CtrlEnd:
      file_.set_page_offset(file_.file_size() / kPageBytes * kPageBytes);
      cursor_.index = static_cast<int16_t>(file_.file_size() - file_.page_offset() - 1);
      return true;
    case scan::Ins:
    case scan::Del:
      if (!flush_page()) return false;
      // The dialog marks the byte from its first digit, whichever digit was next.
      place_cursor();
      if (scan == scan::Ins)
        blocks_.insert_block();
      else
        blocks_.delete_block();
      // Whatever the dialog did, the page is drawn from the file again before the next
      // key edits it: a cancelled one leaves the page flushed and not loaded.
      return true;
    default:
      return false;
  }
}

bool EditMode::act_on_data(uint8_t ch) {
  // A page without bytes (an empty file, or a page at the very end) has no byte to
  // change: the cursor stands at -1 there.
  const bool on_byte = cursor_.index >= 0 && cursor_.index < file_.page_length();
  const int v = hex_digit_value(ch);
  if (!on_byte || (settings_.hex_entry != 0 && v < 0)) {
    ui_.messages.beep();
    return false;
  }
  if (refuse_read_only(ui_.messages, file_)) return false;
  const uint8_t old = file_.page()[static_cast<size_t>(cursor_.index)];
  const auto b = settings_.hex_entry == 0 ? ch
                 : digit_phase_ == 0      ? static_cast<uint8_t>((old & 0x0F) | (v << 4))
                                          : static_cast<uint8_t>((old & 0xF0) | v);
  // The first change of a page opens the file for writing, which can be refused.
  if (report_change_failure(ui_.messages, file_.set_page_byte(cursor_.index, b), "The page could not be written", file_)) return false;
  if (settings_.hex_entry != 0)
    put_hex_digit(static_cast<uint8_t>(v), b);
  else
    put_byte(ch);
  return true;
}

void EditMode::put_hex_digit(uint8_t v, uint8_t b) {
  const CursorCells cells = cursor_cells();
  const auto changed = static_cast<uint8_t>(dialog_.desc.text_attr);
  Screen& s = ui_.screen;
  s.put_cell(cells.hex_x + digit_phase_, cells.y, changed, hex_digit_char(v));
  s.put_cell(cells.char_x, cells.y, changed, b);
  if (digit_phase_ == 0) {
    digit_phase_ = 1;
  } else {
    digit_phase_ = 0;
    ++cursor_.index;
  }
}

void EditMode::put_byte(uint8_t value) {
  const CursorCells cells = cursor_cells();
  const auto changed = static_cast<uint8_t>(dialog_.desc.text_attr);
  Screen& s = ui_.screen;
  s.put_cell(cells.char_x, cells.y, changed, value);
  s.put_cell(cells.hex_x, cells.y, changed, hex_digit_char(value >> 4));
  s.put_cell(cells.hex_x + 1, cells.y, changed, hex_digit_char(value));
  ++cursor_.index;
}

bool EditMode::flush_page() {
  if (!file_.page_modified()) return true;
  WindowDesc& p = modified_prompt;
  if (ui_.windows.menu_window(window_op::kOpen, p, prompt_title, prompt_items) == 0) {
    help_.set_help_leaf(kPromptLeaf);
    ui_.messages.show_keyhelp(kSubMenuKeys);
    ui_.windows.menu_window(window_op::kChoose, p, prompt_title, prompt_items);
    ui_.windows.menu_window(window_op::kClose, p, prompt_title, prompt_items);
    // Ignore changes, Esc: nothing is written.
    if (p.current == kWriteIt && !write_page_back()) return false;
  }
  // The page is read again, so screen and page buffer show what the file now holds.
  file_.drop_page_changes();
  page_.reset_colours();
  return true;
}

bool EditMode::write_page_back() {
  const PageWriteResult r = file_.write_page();
  switch (r.outcome) {
    case PageWrite::written:
    case PageWrite::declined: break;
    case PageWrite::failed: report_change_failure(ui_.messages, r.error, "The page could not be written", file_); return false;
    case PageWrite::shortened:
      ui_.messages.show_message(" The file is shorter now: changes past its end were not written. ~");
      break;
  }
  return true;
}

}  // namespace bl
