/*
 * Edits one line of text in place on the screen. edit_field copies the text into a fixed-size
 * buffer, then repeats: redraw if needed, place the cursor, read a key, and either end with a
 * result code or change the buffer and scroll. On the way out it puts back borrowed cells, the
 * cursor and the key-wait state, so the loop has a single exit. edit_number is the same edit with
 * a parser deciding whether Enter is taken.
 */
#include "screen/field_editor.h"

#include <algorithm>
#include <vector>

#include "platform/typed_number.h"
#include "screen/ui.h"

namespace bl {

namespace {

constexpr char kFiller = '\xFA';  // · marks a free position of the field
constexpr int kEnter = 0x0D, kEsc = 0x1B, kBackspace = 0x08;

// The state of one edit: the buffer holds capacity characters; free positions hold the
// filler.
struct Edit {
  Screen& screen;
  int x, y, visible, capacity;  // visible cells; most characters the text may hold
  // Stays capacity characters long through every edit, so insertions and removals each add or drop
  // one character at the end.
  std::string buf;
  int length = 0;       // characters in the text
  int cursor = 0;       // index of the character under the cursor
  int first_shown = 0;  // text position in the field's first cell
  bool insert = false;
  // Asks for a full redraw before the next key; it starts true so that the first pass draws the
  // field.
  bool dirty = true;

  void load(const std::string& text) {
    length = std::min<int>(static_cast<int>(text.size()), capacity);
    buf.assign(static_cast<size_t>(capacity), kFiller);
    std::copy_n(text.begin(), length, buf.begin());
    dirty = true;
  }
  void draw() {
    for (int i = 0; i < visible; ++i) {
      const int p = first_shown + i;
      const char c = p < capacity ? buf[static_cast<size_t>(p)] : ' ';
      screen.put_char(x + i, y, static_cast<uint8_t>(c));
    }
    dirty = false;
  }
  // Inserting into a full text is refused, while overwriting still replaces the last character.
  // The cursor may end up at capacity, one past the buffer, until scroll() brings it back.
  void type(char c) {
    if (insert) {
      if (length >= capacity) return;
      buf.insert(buf.begin() + cursor, c);
      // With length below capacity the last character is a filler, so no text is lost.
      buf.pop_back();
      ++length;
      ++cursor;
      dirty = true;
    } else {
      buf[static_cast<size_t>(cursor)] = c;
      if (cursor == length) ++length;
      screen.put_char(x + cursor - first_shown, y, static_cast<uint8_t>(c));
      ++cursor;
    }
  }
  // p must be below length, or length would count a filler as removed text; the callers check
  // this.
  void remove_at(int p) {
    buf.erase(buf.begin() + p);
    buf.push_back(kFiller);
    --length;
    dirty = true;
  }
  void clear() {
    buf.assign(static_cast<size_t>(capacity), kFiller);
    length = cursor = first_shown = 0;
    dirty = true;
  }
  // Must follow each change of the cursor. With 5 visible cells and the cursor moved to 5,
  // first_shown becomes 5 - 5 + 1 = 1, which puts the cursor in the last cell.
  void scroll() {
    cursor = std::clamp(cursor, 0, capacity - 1);
    const int old = first_shown;
    if (cursor < first_shown)
      first_shown = cursor;
    else if (cursor - first_shown + 1 >= visible)
      first_shown = cursor - visible + 1;
    if (first_shown != old) dirty = true;
  }
};

// The end of an edit for a key, or -1 when the key edits.
int ending(const KeyEvent& k) {
  // Character codes are tested before scan codes, because a keypad digit shares its scan code with
  // an arrow key.
  if (k.char_code == kEnter) return 0;
  if (k.char_code == kEsc) return 100;
  if (k.char_code != 0) return -1;
  if (k.scan_code == scan::Up) return 20;
  if (k.scan_code == scan::Down) return 30;
  // F1 has scan code 3Bh, so F1 to F10 give 1 to 10, clear of the other results.
  if (k.scan_code >= scan::F1 && k.scan_code <= scan::F10) return k.scan_code - 0x3A;
  return -1;
}

void act(Edit& e, const KeyEvent& k) {
  if (k.char_code >= 0x20 && k.char_code <= 0xFF) {
    e.type(static_cast<char>(k.char_code));
    return;
  }
  if (k.char_code == kBackspace) {
    if (e.cursor > 0) {
      e.remove_at(e.cursor - 1);
      --e.cursor;
    }
    return;
  }
  if (k.char_code != 0) return;
  switch (k.scan_code) {
    case scan::Del:
      if (e.cursor < e.length) e.remove_at(e.cursor);
      break;
    case scan::Left:
      if (e.cursor > 0) --e.cursor;
      break;
    case scan::Right:
      if (e.cursor < e.length) ++e.cursor;
      break;
    case scan::Home: e.cursor = 0; break;
    case scan::End: e.cursor = e.length; break;
    case scan::Ins: e.insert = !e.insert; break;
    case scan::CtrlIns:
      // After the last character there is nothing to copy: only the mode changes.
      e.insert = true;
      // In insert mode this doubles the character: "abc" with the cursor on b becomes "abbc".
      if (e.cursor < e.length) e.type(e.buf[static_cast<size_t>(e.cursor)]);
      break;
    case scan::CtrlEnd:
    case scan::CtrlHome: e.clear(); break;
    default: break;
  }
}

}  // namespace

FieldEditor::FieldEditor(Ui& ui) : ui_(ui) {}

int16_t FieldEditor::edit_field(const FieldSpec& field, std::string& text) { return edit_field(field, text, {}); }

int16_t FieldEditor::edit_number(const FieldSpec& field, std::string& text, int64_t& value) {
  const int16_t result =
      edit_field(field, text, [](std::string_view typed) { return parse_typed_number(typed).has_value(); });
  // Enter got through only because this same text parsed, so the optional holds a number. After
  // other keys value is untouched.
  if (result == 0) value = *parse_typed_number(text);
  return result;
}

int16_t FieldEditor::edit_field(const FieldSpec& field, std::string& text,
                                const std::function<bool(std::string_view)>& accept) {
  Screen& screen = ui_.screen;
  KeyInput& keys = ui_.keys;
  keys.enter_key_wait();
  int cursor_x = 1, cursor_y = 1;
  screen.get_cursor_pos(cursor_x, cursor_y);
  const int16_t cursor_type = screen.cursor_type;

  // A field needs room for one character; coordinates stay on the screen.
  const int x = std::clamp<int>(field.x, 1, 78);
  const int y = std::clamp<int>(field.y, 1, 25);
  const int capacity = std::max<int>(field.max_length, 1);
  // Keeps one column free for the "+" mark: at x = 70, with width and max_length both 20, 79 - 70
  // = 9 cells are shown and column 79 is left over.
  const int visible = (field.width > 0 && field.width < capacity) ? field.width : std::min(capacity, 79 - x);

  // Without restore_all only the cell after the field is saved, as the "+" may cover it.
  const int save_from = field.restore_all ? x : x + visible;
  std::vector<Cell> saved;
  for (int c = save_from; c <= x + visible; ++c)
    saved.push_back({screen.get_char(c, y), screen.get_attr(c, y)});

  const std::string original = text;
  for (int i = 0; i < visible; ++i) screen.put_cell(x + i, y, field.attr, ' ');
  if (capacity > visible) screen.put_cell(x + visible, y, field.attr, '+');

  Edit e{screen, x, y, visible, capacity, {}};
  e.load(text);
  int result = -1;
  while (result < 0) {
    if (e.dirty) e.draw();
    screen.set_cursor_pos(x + e.cursor - e.first_shown, y);
    screen.set_cursor_shape(e.insert ? 2 : 1);
    keys.get_key();
    const KeyEvent k = keys.last_key();
    result = ending(k);
    // Only Enter is checked, and only on the typed part, without the fillers behind it.
    if (result == 0 && accept && !accept(std::string_view(e.buf).substr(0, static_cast<size_t>(e.length)))) {
      ui_.messages.beep();
      result = -1;  // refused: the edit goes on
      continue;
    }
    if (result < 0) {
      act(e, k);
      e.scroll();
    }
  }
  // Shows the old text again, which matters when the field's cells are not restored below.
  if (result == 100) {
    e.load(original);
    e.draw();
  }

  for (size_t i = 0; i < saved.size(); ++i) {
    const int c = save_from + static_cast<int>(i);
    screen.put_char(c, y, saved[i].ch);
    screen.put_attr_raw(c, y, saved[i].attr);
  }
  // The dots of the free positions go; cells outside the field are not the editor's.
  if (!field.restore_all)
    for (int i = 0; i < visible; ++i)
      if (screen.get_char(x + i, y) == static_cast<uint8_t>(kFiller)) screen.put_char(x + i, y, ' ');

  // Up, Down and the function keys also hand back the edited text, although accept has not seen
  // it.
  if (result != 100) text = e.buf.substr(0, static_cast<size_t>(e.length));
  screen.set_cursor_pos(cursor_x, cursor_y);
  screen.set_cursor_shape(cursor_type);
  keys.leave_key_wait();
  return static_cast<int16_t>(result);
}

}  // namespace bl
