#include "display/keyhelp_line.h"

#include <algorithm>

#include "display/screen.h"

namespace bl {

namespace {

constexpr uint8_t kKeyAttr = 0x74;   // red on grey
constexpr uint8_t kTextAttr = 0x70;  // black on grey
constexpr uint8_t kBar = 0xB3;       // │
constexpr uint8_t kArrow = 0x10;     // ►

}  // namespace

// Entries are "key-description" separated by blanks; the keys are red, the descriptions
// black, each entry closed by │. FFh is a blank inside a description.
void KeyHelpLine::show(std::string_view text) {
  text = text.substr(0, std::min(text.size(), text.find('\0')));
  size_t i = 0;
  if (!help_present_ && text.size() > 7 && text[0] == 'F') i = 8;
  bool key_part = true;
  bool closed = false;
  uint8_t attr = kTextAttr;
  for (int col = 1; col <= kColumns; ++col) {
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
      screen_.put_cell(col, row_, attr, c);
    } else if (!closed) {
      attr = kTextAttr;
      screen_.put_cell(col, row_, attr, kBar);
      closed = true;
    } else {
      screen_.put_cell(col, row_, attr, ' ');
    }
  }
}

// Pushes beyond the capacity are counted but not saved, so each pop still pairs with
// its push; a pop at depth 0 does nothing.
void KeyHelpLine::push() {
  if (depth_ < kCapacity) screen_.save_rect(1, row_, kColumns, row_, saves_[depth_].data());
  ++depth_;
  for (int col = 1; col <= kColumns; ++col) screen_.put_cell(col, row_, kTextAttr, ' ');
}

void KeyHelpLine::pop() {
  if (depth_ == 0) return;
  --depth_;
  if (depth_ < kCapacity) screen_.restore_rect(1, row_, kColumns, row_, saves_[depth_].data());
}

}  // namespace bl
