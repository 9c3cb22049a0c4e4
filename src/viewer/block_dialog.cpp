#include "viewer/block_dialog.h"

#include <algorithm>

#include "platform/cp437.h"
#include "display/keyhelp_line.h"
#include "platform/typed_number.h"
#include "screen/ui.h"
#include "screen/window_op.h"
#include "document/block_move.h"
#include "document/read_only.h"

namespace bl {

namespace {

constexpr int16_t kInsertLeaf = 10, kDeleteLeaf = 11;
constexpr int kValueColumn = 11;  // behind " Position" and " Length"
constexpr int kMinValueDigits = 9;

}  // namespace

std::string block_dialog_items(int digits) {
  std::string first = " Position";
  first.resize(static_cast<size_t>(kValueColumn - 1 + std::max(digits, kMinValueDigits)), ' ');
  return first + "~ Length~";
}

BlockDialogs::BlockDialogs(Ui& ui, Settings& settings, CurrentFile& file, const EditCursor& cursor,
                           PageWindow& window, HelpContext& help, PageView& page)
    : delete_desc(window_at({.style = 11, .x = 1, .y = 1, .rows = 2, .fill_attr = slot_mark(6)})),
      insert_desc(window_at({.style = 11, .x = 1, .y = 1, .rows = 2, .fill_attr = slot_mark(6)})),
      delete_title(cp437("┤ Delete Block ├")),
      insert_title(cp437("┤ Insert Block ├")),
      ui_(ui), settings_(settings), file_(file), cursor_(cursor), window_(window), help_(help), page_(page) {}

void BlockDialogs::delete_block() { run(Kind::remove); }
void BlockDialogs::insert_block() { run(Kind::insert); }

// The cursor's byte (both hexadecimal digits in hexadecimal entry) in the given colour.
void BlockDialogs::mark_cursor(uint8_t attr) {
  const int x = window_.origin_x + cursor_.column, y = window_.origin_y + cursor_.row;
  ui_.screen.put_attr(x, y, attr);
  if (settings_.hex_entry != 0) ui_.screen.put_attr(x + 1, y, attr);
}

int64_t BlockDialogs::ask_length(Kind kind, WindowDesc& d, int64_t position) {
  mark_cursor(static_cast<uint8_t>(d.frame_attr));
  Screen& s = ui_.screen;
  s.set_text_attr(static_cast<uint8_t>(d.text_attr));
  s.set_cursor_pos(d.x + kValueColumn, d.y + 1);
  s.write_at_cursor(number_text(position, settings_.hex_offsets != 0));

  std::string text = "1";
  help_.set_help_leaf(kind == Kind::remove ? kDeleteLeaf : kInsertLeaf);
  ui_.messages.show_keyhelp(kValueFieldKeys);
  FieldSpec field;
  field.x = static_cast<int16_t>(d.x + kValueColumn);
  field.y = static_cast<int16_t>(d.y + 2);
  field.width = static_cast<int16_t>(std::max(7, value_digits()));
  field.max_length = field.width;
  field.attr = 0x0F;
  field.restore_all = 0;
  int64_t length = 0;
  return ui_.fields.edit_number(field, text, length) == 0 ? length : 0;
}

int BlockDialogs::value_digits() const { return typed_number_width(file_.file_size()); }

// The moves work on the size the file has now: had another program lengthened it
// meanwhile, a deletion cut to the size measured at opening would lose its new end.
MoveOutcome BlockDialogs::move(Kind kind, int64_t position, int64_t length) {
  const int64_t size = file_.refresh_size();
  if (kind == Kind::remove) length = std::min(length, size - position);
  if (length <= 0 || position > size) return {};
  ui_.messages.show_keyhelp(kPleaseWait);
  return kind == Kind::remove ? file_.delete_bytes(position, length) : file_.insert_zeros(position, length);
}

void BlockDialogs::run(Kind kind) {
  if (refuse_read_only(ui_.messages, file_)) return;
  // A page without bytes has no byte under the cursor to delete at or insert in front of.
  if (cursor_.index < 0 || cursor_.index >= file_.page_length()) {
    ui_.messages.beep();
    return;
  }
  WindowDesc& d = kind == Kind::remove ? delete_desc : insert_desc;
  const std::string& title = kind == Kind::remove ? delete_title : insert_title;
  const std::string items = block_dialog_items(value_digits());
  const int64_t position = file_.page_offset() + cursor_.index;
  d.x = static_cast<int16_t>(window_.origin_x + cursor_.column);
  d.y = static_cast<int16_t>(cursor_.row == 0 ? window_.origin_y + 1 : window_.origin_y + cursor_.row - 4);
  int64_t length = 0;
  MoveOutcome result;
  if (ui_.windows.menu_window(window_op::kOpen, d, title, items) == 0) {
    length = ask_length(kind, d, position);
    // A negative length has no meaning: refused. A deletion takes at most the bytes
    // from the cursor to the end (move limits it), so nothing in front of the cursor
    // is ever lost.
    if (length < 0) {
      ui_.messages.beep();
      length = 0;
    }
    if (length != 0) result = move(kind, position, length);
    ui_.windows.menu_window(window_op::kClose, d, title, items);
  }
  mark_cursor(page_.page_attr());
  if (length == 0) return;
  page_.invalidate();  // shown again even when nothing moved
  page_.draw_page();
  report(kind, result, length);
}

// A move refused before anything changed names its reason; one that failed part-way
// says that it is not complete.
void BlockDialogs::report(Kind kind, const MoveOutcome& result, int64_t length) {
  switch (result.result) {
    case MoveResult::done:
    case MoveResult::declined: return;  // the user chose not to make it
    case MoveResult::failed: ui_.messages.show_message(" Disk error - the block move is not complete. ~"); return;
    case MoveResult::cannot_grow: ui_.messages.show_message(" The file cannot grow - nothing was inserted. ~"); return;
    case MoveResult::refused:
      report_change_failure(ui_.messages, result.error, kind == Kind::remove ? "Nothing was deleted" : "Nothing was inserted",
                            file_, length);
      return;
  }
}

}  // namespace bl
