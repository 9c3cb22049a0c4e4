#include "screen/field_editor.h"

#include <algorithm>
#include <vector>

#include "screen/ui.h"

namespace bl {

namespace {

constexpr char kFiller = '\xFA';  // · marks a free position of the field
constexpr int kEnter = 0x0D, kEsc = 0x1B, kBackspace = 0x08;

// The state of one edit: the buffer holds max characters, free positions hold the filler.
struct Edit {
  Screen& screen;
  int x, y, visible, max;
  std::string buf;
  int n = 0;  // characters in the text
  int m = 0;  // cursor index
  int s = 0;  // scroll offset: text position in the first cell
  bool insert = false;
  bool dirty = true;

  void load(const std::string& text) {
    n = std::min<int>(static_cast<int>(text.size()), max);
    buf.assign(static_cast<size_t>(max), kFiller);
    std::copy_n(text.begin(), n, buf.begin());
    dirty = true;
  }
  void draw() {
    for (int i = 0; i < visible; ++i) {
      const int p = s + i;
      const char c = p < max ? buf[static_cast<size_t>(p)] : ' ';
      screen.put_char(x + i, y, static_cast<uint8_t>(c));
    }
    dirty = false;
  }
  void type(char c) {
    if (insert) {
      if (n >= max) return;
      buf.insert(buf.begin() + m, c);
      buf.pop_back();
      ++n;
      ++m;
      dirty = true;
    } else {
      buf[static_cast<size_t>(m)] = c;
      if (m == n) ++n;
      screen.put_char(x + m - s, y, static_cast<uint8_t>(c));
      ++m;
    }
  }
  void remove_at(int p) {
    buf.erase(buf.begin() + p);
    buf.push_back(kFiller);
    --n;
    dirty = true;
  }
  void clear() {
    buf.assign(static_cast<size_t>(max), kFiller);
    n = m = s = 0;
    dirty = true;
  }
  void scroll() {
    m = std::clamp(m, 0, max - 1);
    const int old = s;
    if (m < s)
      s = m;
    else if (m - s + 1 >= visible)
      s = m - visible + 1;
    if (s != old) dirty = true;
  }
};

// The end of an edit for a key, or -1 when the key edits.
int ending(const KeyEvent& k) {
  if (k.char_code == kEnter) return 0;
  if (k.char_code == kEsc) return 100;
  if (k.char_code != 0) return -1;
  if (k.scan_code == scan::Up) return 20;
  if (k.scan_code == scan::Down) return 30;
  if (k.scan_code >= scan::F1 && k.scan_code <= scan::F10) return k.scan_code - 0x3A;
  return -1;
}

void act(Edit& e, const KeyEvent& k) {
  if (k.char_code >= 0x20 && k.char_code <= 0xFF) {
    e.type(static_cast<char>(k.char_code));
    return;
  }
  if (k.char_code == kBackspace) {
    if (e.m > 0) {
      e.remove_at(e.m - 1);
      --e.m;
    }
    return;
  }
  if (k.char_code != 0) return;
  switch (k.scan_code) {
    case scan::Del:
      if (e.m < e.n) e.remove_at(e.m);
      break;
    case scan::Left:
      if (e.m > 0) --e.m;
      break;
    case scan::Right:
      if (e.m < e.n) ++e.m;
      break;
    case scan::Home: e.m = 0; break;
    case scan::End: e.m = e.n; break;
    case scan::Ins: e.insert = !e.insert; break;
    case scan::CtrlIns:
      // After the last character there is nothing to copy: only the mode changes.
      e.insert = true;
      if (e.m < e.n) e.type(e.buf[static_cast<size_t>(e.m)]);
      break;
    case scan::CtrlEnd:
    case scan::CtrlHome: e.clear(); break;
    default: break;
  }
}

}  // namespace

FieldEditor::FieldEditor(Ui& ui) : ui_(ui) {}

int16_t FieldEditor::edit_field(const FieldSpec& field, std::string& text) {
  Screen& screen = ui_.screen;
  KeyInput& keys = ui_.keys;
  keys.enter_key_wait();
  int cursor_x = 1, cursor_y = 1;
  screen.get_cursor_pos(cursor_x, cursor_y);
  const int16_t cursor_type = screen.cursor_type;

  // A field needs room for one character; coordinates stay on the screen.
  const int x = std::clamp<int>(field.x, 1, 78);
  const int y = std::clamp<int>(field.y, 1, 25);
  const int max = std::max<int>(field.max_length, 1);
  const int visible = (field.width > 0 && field.width < max) ? field.width : std::min(max, 79 - x);

  const int save_from = field.restore_all ? x : x + visible;
  std::vector<Cell> saved;
  for (int c = save_from; c <= x + visible; ++c)
    saved.push_back({screen.get_char(c, y), screen.get_attr(c, y)});

  const std::string original = text;
  for (int i = 0; i < visible; ++i) screen.put_cell(x + i, y, field.attr, ' ');
  if (max > visible) screen.put_cell(x + visible, y, field.attr, '+');

  Edit e{screen, x, y, visible, max, {}};
  e.load(text);
  int result = -1;
  while (result < 0) {
    if (e.dirty) e.draw();
    screen.set_cursor_pos(x + e.m - e.s, y);
    screen.set_cursor_shape(e.insert ? 2 : 1);
    keys.get_key();
    const KeyEvent k = keys.last_key();
    result = ending(k);
    if (result < 0) {
      act(e, k);
      e.scroll();
    }
  }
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

  if (result != 100) text = e.buf.substr(0, static_cast<size_t>(e.n));
  screen.set_cursor_pos(cursor_x, cursor_y);
  screen.set_cursor_shape(cursor_type);
  keys.leave_key_wait();
  return static_cast<int16_t>(result);
}

}  // namespace bl
