/*
 * Runs the choosing part of a window: reads keys, moves a bar over the drawn items and reports
 * what the user picked. choose takes the hot letters from the screen when they are stale, settles
 * the starting item and, for the ops that read keys, hands over to choose_loop, which handles one
 * key per turn. The window must be drawn before that scan. d.current carries the answer, with 0
 * for no choice.
 */
#include <algorithm>

#include "screen/ui.h"
#include "screen/window_engine.h"
#include "screen/window_op.h"

namespace bl {

using namespace window_op;

namespace {

constexpr int kEnter = 0x0D;
constexpr int kEsc = 0x1B;

bool is_hot_letter(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// Bar moves over items 1..n; `backward` tells the skip of unselectable items its way.
struct Mover {
  int n;
  int16_t& current;
  bool backward = false;

  void previous() {
    backward = true;
    current = static_cast<int16_t>(current == 1 ? n : current - 1);
  }
  void next() { current = static_cast<int16_t>(current == n ? 1 : current + 1); }
  void back_by(int step) {
    backward = true;
    int c = current - step;
    if (c < 1) {
      if (step == 1) {
        // A step of 1 wraps to the last item; the formula below would stop at n - 1.
        c = n;
      } else {
        // Wraps to the last column, one row up. With 10 items in columns of 4, item 3 goes to -1,
        // then by +11 to 10; item 4 reaches 11, past the end, and drops back a column to 7.
        c += ((n - 1) / step + 1) * step - 1;
        if (c > n) c -= step;
        if (c < 1) c = n;
      }
    }
    current = static_cast<int16_t>(c);
  }
  void forward_by(int step) {
    int c = current + step;
    if (c > n) {
      // The mirror wrap, one row down: item 7 of 10 in steps of 4 gives 11, then 10 % 4 + 2 = 4;
      // item 8 gives 5, past the last row, and becomes 1.
      c = (c - 1) % step + 2;
      if (c > step) c = 1;
    }
    // A column of fewer items than rows can leave the step past the end: wrap.
    if (c > n) c = 1;
    current = static_cast<int16_t>(c);
  }
  void step_on() {
    if (backward)
      current = static_cast<int16_t>(current <= 1 ? n : current - 1);
    else
      current = static_cast<int16_t>(current >= n ? 1 : current + 1);
  }
};

}  // namespace

bool WindowEngine::selectable(int n, int count) const {
  // A zero hot_pos marks an unselectable item: one that began with FFh or had no capital or digit.
  return n >= 1 && n <= count && n <= kMaxItems && hot_pos[n] != 0;
}

// Hot letters are read back from the screen: the first capital or digit of each item,
// none when the item starts with FFh.
void WindowEngine::scan_hot_letters(const WindowDesc& d, int count) {
  // Items without a hot letter are not written below, so old entries must go first.
  hot_char.fill(0);
  hot_pos.fill(0);
  for (int n = 1; n <= count; ++n) {
    const int col = item_col(d, n), row = item_row(d, n);
    for (int i = 1; i <= d.item_width; ++i) {
      const uint8_t c = ui_.screen.get_char(col + i - 1, row);
      if (i == 1 && c == 0xFF) break;
      if (is_hot_letter(c)) {
        hot_pos[n] = static_cast<int16_t>(i);
        hot_char[n] = c;
        ui_.screen.put_attr(col + i - 1, row, static_cast<uint8_t>(d.frame_attr));
        break;
      }
    }
  }
}

void WindowEngine::paint_item(int mode, WindowDesc& d) {
  const int n = d.current;
  if (n < 1 || n > std::min<int>(d.count, kMaxItems)) return;
  const int col = item_col(d, n), row = item_row(d, n);
  uint8_t attr = static_cast<uint8_t>(d.text_attr);
  if (mode == 1) attr = static_cast<uint8_t>(d.bar_attr);
  // Mode 2 marks the chosen item with the bar's colour less its top bit: F0h becomes 70h.
  if (mode == 2) attr = static_cast<uint8_t>(d.bar_attr & 0x7F);
  for (int i = 0; i < d.item_width; ++i) ui_.screen.put_attr(col + i, row, attr);
  if (mode == 0 && hot_pos[n] != 0)
    ui_.screen.put_attr(col + hot_pos[n] - 1, row, static_cast<uint8_t>(d.frame_attr));
}

void WindowEngine::paint_bar(WindowDesc& d) {
  paint_item(1, d);
  d.last = d.current;
}

int16_t WindowEngine::choose(int16_t op, WindowDesc& d) {
  ui_.keys.enter_key_wait();
  const int count = std::min<int>(d.count, kMaxItems);
  if (hot_keys_stale) {
    scan_hot_letters(d, count);
    hot_keys_stale = false;
  }
  int first = 0;
  for (int n = 1; n <= count && first == 0; ++n)
    if (selectable(n, count)) first = n;
  if (op == kChooseConfirmed && count > 0 && first == 0) first = 1;  // a confirmed choice does not skip
  if (d.current < 0 || d.current > count) d.current = 0;
  if (d.current == 0) d.current = static_cast<int16_t>(first);
  int16_t result = 0;
  // Without a selectable item there is nothing to choose: as if cancelled.
  if (first == 0) {
    d.current = 0;
  } else {
    if (op == kRemoveBar) {
      paint_item(0, d);
    } else {
      paint_bar(d);
      if (op != kPaintBar) result = choose_loop(op, d, count);
    }
  }
  ui_.keys.leave_key_wait();
  return result;
}

int16_t WindowEngine::choose_loop(int16_t op, WindowDesc& d, int count) {
  const bool returns_keys = op == kChooseReturningLeftRight || op == kChooseReturningUpDown;
  const int rows = std::max<int>(d.rows, 1);
  const int per_row = std::min(items_per_row(d), count);
  for (;;) {
    ui_.keys.get_key();
    const KeyEvent key = ui_.keys.last_key();
    // paint_item works on current, so the bar must come off before the key changes it.
    paint_item(0, d);
    Mover move{count, d.current};
    bool chosen = false;

    if (key.char_code != 0) {
      const int ch = key.char_code;
      if (ch == kEsc) {
        // Esc and a choice both return 0; the caller tells them apart by current.
        d.current = 0;
        return 0;
      }
      // Folds a-z to capitals, s (73h) to S (53h); the other codes it shifts match no hot letter.
      const int u = ch > 'Z' ? ch - 32 : ch;
      for (int i = 1; i <= count; ++i) {
        if (selectable(i, count) && hot_char[i] == u) {
          d.current = static_cast<int16_t>(i);
          chosen = op != kChooseConfirmed;
          break;
        }
      }
      if (ch == kEnter) chosen = true;
      if (returns_keys && !chosen) {
        paint_bar(d);
        return static_cast<int16_t>(ch);
      }
    } else {
      const int s = key.scan_code;
      // The scan code goes in the high byte, apart from the character codes: Left, 4Bh, gives
      // 4B00h.
      const auto unused = static_cast<int16_t>(s * 256);
      if (s >= scan::F1 && s <= scan::F10) {
        d.current = 0;
        return static_cast<int16_t>(s - 0x3A);
      }
      switch (s) {
        case scan::PgUp: d.current = 0; return window_op::kChosePgUp;
        case scan::PgDn: d.current = 0; return window_op::kChosePgDn;
        case scan::Ins: d.current = 0; return window_op::kChoseIns;
        case scan::Del: d.current = 0; return window_op::kChoseDel;
        case scan::Home: d.current = 1; break;
        case scan::End:
          d.current = static_cast<int16_t>(count);
          // Should the last item be unselectable, the skip then runs up the list, not round to the
          // first.
          move.backward = true;
          break;
        case scan::Up:
          if (op == kChooseReturningUpDown) return unused;
          row_major_items ? move.back_by(per_row) : move.previous();
          break;
        case scan::Down:
          if (op == kChooseReturningUpDown) return unused;
          row_major_items ? move.forward_by(per_row) : move.next();
          break;
        case scan::Left:
          if (op == kChooseReturningLeftRight) return unused;
          row_major_items ? move.previous() : move.back_by(rows);
          break;
        case scan::Right:
          if (op == kChooseReturningLeftRight) return unused;
          row_major_items ? move.next() : move.forward_by(rows);
          break;
        default:
          if (returns_keys) return unused;
          break;
      }
    }
    // The skip ends because choose enters here only with a selectable item, unless the op is
    // kChooseConfirmed, whose bar may rest on any item.
    if (op != kChooseConfirmed)
      while (!selectable(d.current, count)) move.step_on();
    if (chosen) {
      paint_item(2, d);
      d.last = d.current;
      return 0;
    }
    paint_bar(d);
  }
}

}  // namespace bl
