#include "screen/messages.h"

#include <algorithm>

#include "platform/cp437.h"
#include "screen/ui.h"

namespace bl {

namespace {

constexpr uint8_t kKeyAttr = 0x74;   // red on grey
constexpr uint8_t kTextAttr = 0x70;  // black on grey
constexpr uint8_t kBar = 0xB3;       // │
constexpr uint8_t kArrow = 0x10;     // ►
constexpr int kKeyhelpColumns = 79;
constexpr int kKeyhelpCapacity = 5;
constexpr size_t kLabelMax = 24;

constexpr int16_t kActionPop = 119;
constexpr int16_t kActionDisable = 140;
constexpr int16_t kActionEnable = 150;

}  // namespace

Messages::Messages(Ui& ui) : ui_(ui) {
  message_window = window_at(11, 2, 1, 1, slot_mark(4));  // y and rows set per message
  action_window = window_at(11, 2, 1, 1, slot_mark(3));   // y set per push
  set_action_label(1, " Read Directory ~");
  set_action_label(2, " Print        /       ~");
}

void Messages::set_action_label(int code, std::string_view label) {
  if (code < 0 || code >= static_cast<int>(action_labels_.size())) return;
  action_labels_[code] = std::string(label.substr(0, kLabelMax));
}

// Entries are "key-description" separated by blanks; the keys are red, the descriptions
// black, each entry closed by │. FFh is a blank inside a description.
void Messages::show_keyhelp(std::string_view text) {
  text = text.substr(0, std::min(text.size(), text.find('\0')));
  Screen& s = ui_.screen;
  size_t i = 0;
  if (!help_present && text.size() > 7 && text[0] == 'F') i = 8;
  bool key_part = true;
  bool closed = false;
  uint8_t attr = kTextAttr;
  for (int col = 1; col <= kKeyhelpColumns; ++col) {
    if (i < text.size()) {
      uint8_t c = static_cast<uint8_t>(text[i++]);
      if (key_part) {
        attr = kKeyAttr;
        if (c == '-') {
          c = kArrow;
          key_part = false;
        }
      } else {
        attr = kTextAttr;
        if (c == ' ') {
          c = kBar;
          key_part = true;
        }
      }
      s.put_cell(col, keyhelp_row, attr, c);
    } else if (!closed) {
      attr = kTextAttr;
      s.put_cell(col, keyhelp_row, attr, kBar);
      closed = true;
    } else {
      s.put_cell(col, keyhelp_row, attr, ' ');
    }
  }
}

// Pushes beyond the capacity are counted but not saved, so each pop still pairs with
// its push; a pop at depth 0 does nothing.
void Messages::push_keyhelp() {
  Screen& s = ui_.screen;
  if (keyhelp_depth_ < kKeyhelpCapacity)
    s.save_rect(1, keyhelp_row, kKeyhelpColumns, keyhelp_row, keyhelp_saves_[keyhelp_depth_].data());
  ++keyhelp_depth_;
  for (int col = 1; col <= kKeyhelpColumns; ++col) s.put_cell(col, keyhelp_row, kTextAttr, ' ');
}

void Messages::pop_keyhelp() {
  if (keyhelp_depth_ == 0) return;
  --keyhelp_depth_;
  if (keyhelp_depth_ < kKeyhelpCapacity)
    ui_.screen.restore_rect(1, keyhelp_row, kKeyhelpColumns, keyhelp_row,
                            keyhelp_saves_[keyhelp_depth_].data());
}

int16_t Messages::show_message(std::string_view text) {
  static const std::string title = cp437("┤ MESSAGE ├");
  beep();
  push_keyhelp();
  show_keyhelp("F1-Help ESC-Cancel ANY OTHER KEY-Continue");
  const auto lines = static_cast<int16_t>(std::count(text.begin(), text.end(), '~'));
  message_window.rows = lines;
  message_window.y = static_cast<int16_t>(keyhelp_row - 4 - lines);
  // The engine takes every "~" for a line end: the box is drawn with a blank in place of
  // each shown "~", which is then put in.
  std::string drawn(text);
  std::replace(drawn.begin(), drawn.end(), kShownTilde, ' ');
  WindowEngine& w = ui_.windows;
  w.menu_window(1, message_window, title, drawn);
  if (message_window.is_open()) put_shown_tildes(text);
  ui_.keys.get_key();
  w.menu_window(30, message_window, title, text);
  pop_keyhelp();

  const KeyEvent k = ui_.keys.last_key;
  if (k.char_code == 0) return k.scan_code;
  if (k.char_code == 0x1B) return 0;
  return static_cast<int16_t>(k.char_code > 'Z' ? k.char_code - 32 : k.char_code);
}

void Messages::put_shown_tildes(std::string_view text) {
  int line = 1, column = 0;
  for (const char c : text) {
    if (c == '~') {
      ++line;
      column = 0;
      continue;
    }
    if (c == kShownTilde)
      ui_.screen.put_char(ui_.windows.item_col(message_window, line) + column,
                          ui_.windows.item_row(message_window, line), '~');
    ++column;
  }
}

std::string shown_tildes(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '~', kShownTilde);
  return s;
}

void Messages::open_action(int16_t code) {
  static const std::string title = cp437("┤ ACTION ├");
  action_window.y = static_cast<int16_t>(keyhelp_row - 5);
  const bool known = code >= 0 && code < static_cast<int>(action_labels_.size());
  const std::string label = known ? action_labels_[code] : std::string();
  ui_.windows.menu_window(1, action_window, title, label);
  // The box never shows the mouse mark in its top border.
  ui_.screen.put_char(action_window.x + 1, action_window.y, 0xC4);
}

void Messages::close_action() {
  static const std::string title = cp437("┤ ACTION ├");
  ui_.windows.menu_window(30, action_window, title, "");
}

void Messages::action_box(int16_t code) {
  if (code == kActionDisable) {
    action_enabled = false;
  } else if (code == kActionEnable) {
    action_enabled = true;
  } else if (code == kActionPop) {
    if (action_depth > 0) {
      close_action();
      --action_depth;
    }
    if (action_depth > 0) open_action(action_stack_[action_depth]);
  } else if (action_enabled) {
    // Pushes beyond the stack are refused.
    if (action_depth + 1 >= static_cast<int>(action_stack_.size())) return;
    if (action_depth > 0) close_action();
    ++action_depth;
    action_stack_[action_depth] = code;
    open_action(code);
  }
}

void Messages::beep() { ui_.platform.speaker.tone(2000, 50); }

}  // namespace bl
