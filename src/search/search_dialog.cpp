/*
 * Runs the modal box for the search string: each pass of its loop redraws the entry, reads one key
 * or one hexadecimal byte, and either stores it in the text or acts on it as a command. The text
 * is settings_.search_string itself, edited in place, so changes to it stay however the box is
 * left. While the replacement is typed it borrows that same string, and the real search string
 * waits in Edit::saved until it is put back. A command's Ending tells the loop whether to go on,
 * to close the box, or that the box is closed already.
 */
#include "search/search_dialog.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/hex_digits.h"
#include "screen/ui.h"
#include "screen/window_op.h"
#include "search/count_replace.h"

namespace bl {

namespace {

constexpr int kMaxText = static_cast<int>(Settings::kSearchMax);


}  // namespace

SearchDialog::SearchDialog(Ui& ui, Settings& settings, SearchState& state, PageWindow& window,
                           PageView& page, HelpContext& help, SearchEngine& engine,
                           CountReplace& counter)
    : ui_(ui), settings_(settings), state_(state), window_(window), page_(page), help_(help),
      engine_(engine), counter_(counter) {
  desc.style = 12;
  desc.x = 5;
  title = cp437("╡ Setup Search Text String ╞");
  // The label lengths fix the columns that the drawing code uses: 21 characters stand before the
  // text at x + 22 and 6 before the hex pairs at x + 7. A changed label needs those offsets
  // changed too.
  items = cp437(" SEARCH FOR ASCII═══\x10                         CASE SENSITIVE═\x10    ~ HEX═\x10~"
                " REPLACE WITH ASCII═\x10~ HEX~");
}

// Blanks both rows over the full width before writing, so a text that became shorter leaves no old
// characters behind. Bytes below 20h appear as blanks in the character row; only the hex row tells
// them apart.
void SearchDialog::draw_entry(const Edit& e) {
  Screen& s = ui_.screen;
  const auto attr = static_cast<uint8_t>(desc.bar_attr);
  const int x = desc.x;
  const std::string& t = text();
  for (int i = 0; i < e.width; ++i) s.put_cell(x + 22 + i, e.entry_row, attr, ' ');
  for (size_t i = 0; i < t.size(); ++i) {
    const auto c = static_cast<uint8_t>(t[i]);
    s.put_cell(x + 22 + static_cast<int>(i), e.entry_row, attr, c < 0x20 ? ' ' : c);
  }
  const int hex_row = e.entry_row + 1;
  for (int i = 0; i < 3 * e.width - 1; ++i) s.put_cell(x + 7 + i, hex_row, attr, ' ');
  for (size_t i = 0; i < t.size(); ++i) {
    char pair[8];
    // The last pair has no blank after it, as the field is 3 * width - 1 cells: 59 for a width of
    // 20.
    std::snprintf(pair, sizeof pair, static_cast<int>(i) < e.width - 1 ? "%02X " : "%02X",
                  static_cast<uint8_t>(t[i]));
    for (int k = 0; pair[k] != '\0'; ++k)
      s.put_cell(x + 7 + 3 * static_cast<int>(i) + k, hex_row, attr, static_cast<uint8_t>(pair[k]));
  }
}

void SearchDialog::draw_case() {
  Screen& s = ui_.screen;
  const auto attr = static_cast<uint8_t>(desc.text_attr);
  const char* word = settings_.case_sensitive != 0 ? "Yes" : "No ";
  for (int i = 0; i < 3; ++i) s.put_cell(desc.x + 63 + i, desc.y + 1, attr, static_cast<uint8_t>(word[i]));
}

// One byte as two hexadecimal digits, 00 included. An extended key, Backspace or Enter
// ends the input at once and stays in last_key for the key loop (no byte then); a first
// digit typed is dropped.
std::optional<uint8_t> SearchDialog::read_hex_byte(const Edit& e) {
  Screen& s = ui_.screen;
  // Each byte takes three cells, two digits and a gap: index 2 is at x + 13.
  s.set_cursor_pos(desc.x + 7 + 3 * e.n, e.entry_row + 1);
  s.set_text_attr(static_cast<uint8_t>(desc.bar_attr));
  int value = 0;
  for (int digits = 0; digits < 2;) {
    ui_.keys.get_key();
    const int ch = ui_.keys.last_key().char_code;
    if (ch == 0 || ch == 0x08 || ch == 0x0D) return std::nullopt;
    const int d = hex_digit_value(ch);
    if (d < 0) {
      ui_.messages.beep();
      continue;
    }
    const char shown[2] = {kHexDigits[d], '\0'};
    s.write_at_cursor(shown);
    // The high digit comes first: 4 then 1 gives 4 * 16 + 1 = 65, the byte 41h.
    value = value * 16 + d;
    ++digits;
  }
  return static_cast<uint8_t>(value);
}

// Overwrites at the cursor and appends at the end of the text. In a full search string the cursor
// stays on the last cell after typing, so further bytes replace that one; with the cursor behind
// the last byte, as after End, they are dropped.
void SearchDialog::store(Edit& e, uint8_t c) {
  std::string& t = text();
  const int len = static_cast<int>(t.size());
  if (e.line == 1) {
    if (e.n == len) {
      if (len >= kMaxText) return;
      t.push_back(static_cast<char>(c));
    } else {
      t[e.n] = static_cast<char>(c);
    }
    if (e.n < kMaxText - 1) ++e.n;
    return;
  }
  // The replacement keeps the search string's length; after Ctrl+End it can be typed
  // again up to that length.
  if (e.n < len)
    t[e.n] = static_cast<char>(c);
  else if (e.n == len && len < e.width)
    t.push_back(static_cast<char>(c));
  else
    return;
  if (e.n < e.width - 1) ++e.n;
}

// The engine and the counter open the settings dialog themselves when the pattern is empty, so the
// commands check here first.
bool SearchDialog::refuse_empty() {
  if (!text().empty()) return false;
  ui_.messages.beep();
  ui_.messages.show_message(" Search String Undefined. ~");
  return true;
}

void SearchDialog::to_replacement_line(Edit& e) {
  e.line = 2;
  e.entry_row = desc.y + 3;
  e.n = 0;
  // The width is the search string's length and stays fixed while the replacement is edited. An
  // earlier replacement is offered only if it has that length; otherwise the search string itself
  // is the text to start from.
  e.width = static_cast<int>(text().size());
  e.saved = text();
  if (settings_.replace_string.size() == e.saved.size()) text() = settings_.replace_string;
  help_.set_help_leaf(static_cast<int16_t>(e.leaf + 4));
  ui_.messages.show_keyhelp(kReplacementLineKeys);
}

void SearchDialog::close_window() { ui_.windows.menu_window(window_op::kClose, desc, title, items); }

SearchDialog::Ending SearchDialog::act_on_key(Edit& e, int16_t scan) {
  std::string& t = text();
  const int len = static_cast<int>(t.size());
  switch (scan) {
    case scan::F2:
      settings_.hex_entry = settings_.hex_entry != 0 ? 0 : 1;
      return Ending::stay;
    case scan::F3:
      settings_.case_sensitive = settings_.case_sensitive != 0 ? 0 : 1;
      draw_case();
      return Ending::stay;
    case scan::F5:
    case scan::ShiftF5:
      if (refuse_empty()) return Ending::stay;
      help_.set_help_leaf(static_cast<int16_t>(e.leaf + 1));
      // The box goes before the search draws the page and its highlight; Ending::closed then ends
      // the loop without a second close.
      close_window();
      if (scan == scan::F5)
        engine_.search_forward();
      else
        engine_.search_backward();
      return Ending::closed;
    case scan::F6:
      if (refuse_empty()) return Ending::stay;
      help_.set_help_leaf(static_cast<int16_t>(e.leaf + 2));
      counter_.count_occurrences();
      return Ending::leave;
    case scan::F7:
      // F7 is pressed twice: first to move to the replacement line, then to start replacing.
      if (!replace_form) return Ending::stay;
      if (e.line == 1) {
        // A replacement of an empty string would have no room: the string comes first.
        if (!refuse_empty()) to_replacement_line(e);
        return Ending::stay;
      }
      // t refers to the search string, so the replacement must be moved out and the saved string
      // put back before replace_all, which takes its pattern from there.
      settings_.replace_string = t;
      t = e.saved;
      e.line = 1;
      help_.set_help_leaf(static_cast<int16_t>(e.leaf + 5));
      ui_.messages.show_keyhelp(kPleaseWait);
      counter_.replace_all();
      return Ending::leave;
    case scan::F10:
      return Ending::leave;
    case scan::Home:
      e.n = 0;
      return Ending::stay;
    case scan::Left:
      if (e.n > 0) --e.n;
      return Ending::stay;
    case scan::Right:
      // On the replacement line the cursor can go past a text shortened by Ctrl+End; store drops a
      // byte typed beyond its end.
      if (e.line == 1 ? e.n < len : e.n < e.width - 1) ++e.n;
      return Ending::stay;
    case scan::End:
      e.n = e.line == 1 ? len : std::max(e.width - 1, 0);
      return Ending::stay;
    case scan::Ins:
      if (e.line == 2)
        ui_.messages.beep();
      else if (e.n < len && len < kMaxText)
        t.insert(t.begin() + e.n, ' ');
      return Ending::stay;
    case scan::Del:
      if (e.line == 2)
        ui_.messages.beep();
      else if (e.n < len)
        t.erase(t.begin() + e.n);
      return Ending::stay;
    case scan::CtrlEnd:
    case scan::CtrlHome:
      t.clear();
      e.n = 0;
      return Ending::stay;
    default:
      return Ending::stay;
  }
}

void SearchDialog::search_dialog(int16_t leaf) {
  // The matches found so far may not fit the new string, so the last match and the history are
  // dropped at once, even if nothing is then edited.
  state_.last_found = -1;
  state_.found_count = 0;
  if (text().size() > Settings::kSearchMax) text().resize(Settings::kSearchMax);

  Edit e;
  e.leaf = leaf;
  e.n = static_cast<int>(text().size());
  const int page_top = (window_.desc.y + 1);
  // For row 0 the box starts on the line below it, else four lines above the row: row 10 gives
  // page_top + 6.
  desc.y = static_cast<int16_t>(cursor_row < 1 ? page_top + cursor_row + 1 : page_top + cursor_row - 4);
  desc.fill_attr = slot_mark(6);
  std::string shown_items;
  if (replace_form) {
    desc.rows = 4;
    shown_items = items;
    help_.set_help_leaf(static_cast<int16_t>(leaf + 2));
    ui_.messages.show_keyhelp(kReplaceFormKeys);
  } else {
    desc.rows = 2;
    shown_items = first_items(items, 2);
    help_.set_help_leaf(leaf);
    ui_.messages.show_keyhelp(kSearchFormKeys);
  }

  // Stays at leave when the window can't be opened: the loop is skipped, and the is_open test
  // below avoids closing a box that isn't there.
  Ending end = Ending::leave;
  if (ui_.windows.menu_window(window_op::kOpen, desc, title, shown_items) == 0) {
    e.entry_row = desc.y + 1;
    draw_case();
    end = Ending::stay;
  }
  Screen& s = ui_.screen;
  while (end == Ending::stay) {
    draw_entry(e);
    s.set_cursor_shape(2);
    if (settings_.hex_entry != 0) {
      if (const std::optional<uint8_t> byte = read_hex_byte(e)) {
        store(e, *byte);
        // last_key still holds the second digit here; going on would store it again as a
        // character.
        continue;
      }
    } else {
      s.set_cursor_pos(desc.x + 22 + e.n, e.entry_row);
      ui_.keys.get_key(KeyInput::CtrlZ::is_data);  // Ctrl+Z: the byte 1Ah of the string
    }
    const KeyEvent key = ui_.keys.last_key();
    // Any key with a character code is data, Enter and Backspace included (0Dh and 08h); only keys
    // with code 0 are commands.
    if (key.char_code != 0)
      store(e, static_cast<uint8_t>(key.char_code));
    else
      end = act_on_key(e, key.scan_code);
  }
  if (end == Ending::leave && desc.is_open()) close_window();
  // Leaving from the replacement line drops what was typed there and restores the search string.
  if (e.line == 2) text() = e.saved;
  s.set_cursor_shape(0);
  page_.draw_search_status();
}

}  // namespace bl
