#include "screen/messages.h"

#include <algorithm>
#include <utility>

#include "display/keyhelp_line.h"
#include "platform/cp437.h"
#include "screen/ui.h"
#include "screen/window_op.h"

namespace bl {

namespace {

// Room for the print progress of 64-bit offsets: " Print " and two 19-digit numbers.
constexpr size_t kLabelMax = 48;

}  // namespace

std::string path_end(std::string_view path, size_t width) {
  if (path.size() <= width) return std::string(path);
  if (width <= 3) return std::string(path.substr(path.size() - width));
  return "..." + std::string(path.substr(path.size() - (width - 3)));
}

std::string within_line(std::string_view text) {
  std::string s(text);
  std::replace(s.begin(), s.end(), '~', kShownTilde);
  return s;
}

std::string line_with_path(std::string_view before, std::string_view path, std::string_view after) {
  size_t fixed = before.size() + after.size();
  if (!after.empty() && after.back() == '~') --fixed;
  const size_t room = fixed < kMessageLineMax ? kMessageLineMax - fixed : 0;
  return std::string(before) + within_line(path_end(path, room)) + std::string(after);
}

Messages::Messages(Ui& ui) : ui_(ui) {
  message_window = window_at({.style = 11, .x = 2, .y = 1, .rows = 1, .fill_attr = slot_mark(4)});  // y and rows set per message
  action_window = window_at({.style = 11, .x = 2, .y = 1, .rows = 1, .fill_attr = slot_mark(3)});   // y set per push
  set_action_label(action::kReadDirectory, " Read Directory ~");
  set_action_label(action::kPrinting, " Print        /       ~");
}

void Messages::set_action_label(int code, std::string_view label) {
  if (code < 0 || code >= static_cast<int>(action_labels_.size())) return;
  action_labels_[code] = std::string(label.substr(0, kLabelMax));
}

void Messages::show_keyhelp(std::string_view text) { ui_.keyhelp.show(text); }
void Messages::push_keyhelp() { ui_.keyhelp.push(); }
void Messages::pop_keyhelp() { ui_.keyhelp.pop(); }

int16_t Messages::show_message(std::string_view text) {
  // A hot key in a message's key wait may show a message of its own. The outer box's
  // place and the cells under it are set aside meanwhile: the inner box would otherwise
  // take them over, and the outer box would stay on the screen after it closed.
  if (message_window.is_open()) {
    WindowDesc outer = message_window;
    message_window.saved_screen.clear();
    const int16_t key = show_message(text);
    message_window = std::move(outer);
    return key;
  }
  static const std::string title = cp437("┤ MESSAGE ├");
  beep();
  push_keyhelp();
  show_keyhelp(kMessageKeys);
  const auto lines = static_cast<int16_t>(std::count(text.begin(), text.end(), '~'));
  message_window.rows = lines;
  message_window.y = static_cast<int16_t>(ui_.keyhelp.row() - 4 - lines);
  // The engine takes every "~" for a line end: the box is drawn with a blank in place of
  // each shown "~", which is then put in.
  std::string drawn(text);
  std::replace(drawn.begin(), drawn.end(), kShownTilde, ' ');
  WindowEngine& w = ui_.windows;
  w.menu_window(window_op::kOpen, message_window, title, drawn);
  if (message_window.is_open()) put_shown_tildes(text);
  ui_.keys.get_key();
  w.menu_window(window_op::kClose, message_window, title, text);
  pop_keyhelp();

  const KeyEvent k = ui_.keys.last_key();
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

void Messages::open_action(int16_t code) {
  static const std::string title = cp437("┤ ACTION ├");
  action_window.y = static_cast<int16_t>(ui_.keyhelp.row() - 5);
  const bool known = code >= 0 && code < static_cast<int>(action_labels_.size());
  const std::string label = known ? action_labels_[code] : std::string();
  ui_.windows.menu_window(window_op::kOpen, action_window, title, label);
  // The box never shows the mouse mark in its top border.
  ui_.screen.put_char(action_window.x + 1, action_window.y, 0xC4);
}

void Messages::close_action() {
  static const std::string title = cp437("┤ ACTION ├");
  ui_.windows.menu_window(window_op::kClose, action_window, title, "");
}

void Messages::action_box(int16_t code) {
  if (code == action::kDisable) {
    action_enabled = false;
  } else if (code == action::kEnable) {
    action_enabled = true;
  } else if (code == action::kPop) {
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

void Messages::beep() { ui_.platform.speaker.beep(); }

}  // namespace bl
