/*
 * Runs the Print pull-down as a loop: open the box, write the current output and switch over it,
 * wait for a choice, act on it and close, until a listing has run or the menu is left. Choices
 * change the shared settings directly, and reopening the box is what shows them. The range dialog
 * passes its result on through print_first and print_last, which the print job then receives. The
 * printer codes dialog stands apart from this loop and is placed beside a menu its caller passes
 * in.
 */
#include "print/print_menu.h"

#include <algorithm>
#include <cinttypes>

#include "display/keyhelp_line.h"
#include "platform/cp437.h"
#include "print/print_listing.h"
#include "display/help_context.h"
#include "platform/typed_number.h"
#include "screen/ui.h"
#include "screen/window_op.h"
#include "options/output_device.h"
#include "options/settings.h"
#include "document/current_file.h"
#include "document/page_view.h"

namespace bl {

namespace {

using window_op::kClose;
using window_op::kOpen;
using window_op::kItemsColumnByColumn;
using window_op::kItemsRowByRow;

// The print menu's items.
constexpr int16_t kPrintFullFile = 1, kPrintSelected = 2, kOutputTo = 3, kControlChars = 4;

constexpr int kNameColumns = 17;        // the output name shows at most its last 17
constexpr int kNameEnd = 28;            // ... ending at the menu's x + 28
constexpr int kSwitchColumn = 26;       // "Yes" / "No " at the menu's x + 26
constexpr int kRangeFieldColumn = 9;    // the range fields at the window's x + 9
constexpr int kRangeFieldWidth = 7;     // "%7ld", wider for a larger file
constexpr int kCodesFieldColumn = 8;
constexpr int16_t kCodesFieldWidth = 10;


// Each "~" ends an item, and an item's place in the string is its number in menu.current, so the
// order has to match kPrintFullFile to kControlChars.
const std::string kMenuItems = " Print full file             ~ print Selected ~ output To:~ print Control chars:~";
const std::string kCodesItems = " Start~   End~";

const std::string& range_title() {
  static const std::string t = cp437("┤ Printing Range ├");
  return t;
}
const std::string& codes_title() {
  static const std::string t = cp437("╡ Printer Transparent Data Control Codes ╞");
  return t;
}

}  // namespace

// job is declared before the private references and so is built first; it takes the parameters,
// not ui_ or settings_, which are not bound yet.
PrintMenu::PrintMenu(Ui& ui, Settings& settings, CurrentFile& file, HelpContext& help, EscapePoll& escape)
    : job(ui, settings, file, help, escape), ui_(ui), settings_(settings), file_(file), help_(help) {
  menu = window_at({.style = 13, .x = 48, .y = 3, .rows = 4, .fill_attr = slot_mark(0)});
  // The x and y of this box and of codes_window are only starting values: both are computed again
  // before each opening.
  range_window = window_at({.style = 11, .x = 50, .y = 6, .rows = 2, .fill_attr = slot_mark(6)});
  codes_window = window_at({.style = 12, .x = 1, .y = 1, .rows = 2, .fill_attr = slot_mark(7)});
}

void PrintMenu::draw_menu_values() {
  Screen& screen = ui_.screen;
  const std::string& name = settings_.output_name;
  const size_t shown = std::min<size_t>(name.size(), kNameColumns);
  screen.set_text_attr(static_cast<uint8_t>(menu.text_attr));
  // Right-aligned: "LPT1" in a menu at x = 48 starts at 48 + 28 + 1 - 4 = 73 and ends at 76.
  screen.set_cursor_pos(menu.x + kNameEnd + 1 - static_cast<int>(shown), menu.y + 3);
  screen.write_at_cursor(name.substr(name.size() - shown));
  screen.set_cursor_pos(menu.x + kSwitchColumn, menu.y + 4);
  screen.write_at_cursor(settings_.print_control_chars != 0 ? "Yes" : "No ");
}

int16_t PrintMenu::print_menu() {
  WindowEngine& engine = ui_.windows;
  const std::string title;
  // Reset outside the loop, so that a range typed in the dialog survives a return to the menu.
  print_first = 0;
  print_last = file_.file_size();
  int16_t remembered = kPrintFullFile;
  for (;;) {
    if (engine.menu_window(kOpen, menu, title, kMenuItems) != 0) return 0;
    draw_menu_values();
    menu.current = remembered;
    help_.set_help_context(help_page::kPrintMenu);
    ui_.messages.show_keyhelp(kPullDownKeys);
    const int16_t key = engine.menu_window(window_op::kChooseReturningLeftRight, menu, title, kMenuItems);
    // Kept across the close and reopening, so that after switching the output the bar is on the
    // same item again.
    remembered = menu.current;

    // A nonzero key is for the menu bar, so the current item is not carried out.
    bool done = key != 0;
    if (!done) {
      switch (menu.current) {
        case kPrintFullFile:
          // The whole file, whatever a range dialog left behind.
          job.print_listing(0, file_.file_size());
          done = true;
          break;
        // False after a cancelled range, which brings the menu back instead of leaving it.
        case kPrintSelected: done = range_dialog(); break;
        case kOutputTo: cycle_output_device(); break;
        // The flag as everywhere else: -1 for Yes, so every reader of it agrees.
        case kControlChars: settings_.print_control_chars = settings_.print_control_chars != 0 ? 0 : -1; break;
        default: done = true; break;  // Esc
      }
    }
    engine.menu_window(kClose, menu, title, kMenuItems);
    if (done) return key;
  }
}

void PrintMenu::cycle_output_device() {
  const auto next = static_cast<int16_t>((settings_.output_device + 1) % kOutputDeviceCount);
  const auto name = output_device_name(next, ui_.platform.dos.program_path());
  // A program path too long for the listing file's name skips that output.
  const auto device = name ? next : int16_t{0};
  // Number and name are set together, since the menu shows only the name. The fallback needs
  // device 0 to have a name even for an empty path.
  settings_.output_device = device;
  settings_.output_name = name ? *name : *output_device_name(0, "");
}

bool PrintMenu::range_dialog() {
  WindowEngine& engine = ui_.windows;
  FieldEditor& fields = ui_.fields;
  // Wide enough for every offset of the file at hand; the window grows with it.
  const int64_t largest = std::max<int64_t>({file_.file_size(), print_last, print_first, 0});
  // The stored range counts too, because the editor cuts a text longer than its field when loading
  // it.
  const auto width = static_cast<int16_t>(std::max(kRangeFieldWidth, typed_number_width(largest)));
  std::string first_item = " First";
  // The item covers the columns before the field plus the field itself: width 7 gives 8 + 7 = 15
  // characters, width 10 gives 18.
  first_item.resize(std::max<size_t>(14, kRangeFieldColumn - 1 + static_cast<size_t>(width)), ' ');
  const std::string items = first_item + "~  Last~";

  range_window.x = static_cast<int16_t>(menu.x + 2);
  range_window.y = static_cast<int16_t>(menu.y + 3);
  if (engine.menu_window(kOpen, range_window, range_title(), items) != 0) return false;
  const int x = range_window.x + kRangeFieldColumn, y = range_window.y;
  // Last is written now because its field opens only after First is entered, and both values
  // should be visible meanwhile.
  ui_.screen.set_cursor_pos(x, y + 2);
  ui_.screen.set_text_attr(static_cast<uint8_t>(range_window.text_attr));
  ui_.screen.write_format("%" PRId64, print_last);

  FieldSpec field;
  field.x = static_cast<int16_t>(x);
  field.y = static_cast<int16_t>(y + 1);
  field.width = width;
  field.max_length = width;
  std::string text = std::to_string(print_first);
  help_.set_help_context(help_page::kPrintRange);
  ui_.messages.show_keyhelp(kValueFieldKeys);
  bool printed = false;
  int64_t typed = 0;
  // Any ending but Enter leaves the dialog without printing. Typing 100 stores 96, the start of
  // its 16-byte line, and this stays stored even if Last is then cancelled.
  if (fields.edit_number(field, text, typed) == 0) {
    // Truncated towards zero, as the division of the typed number by 16 does.
    print_first = typed / kListingLineBytes * kListingLineBytes;
    field.y = static_cast<int16_t>(y + 2);
    text = std::to_string(print_last);
    ui_.messages.show_keyhelp(kValueFieldKeys);
    if (fields.edit_number(field, text, typed) == 0) {
      print_last = typed;
      print_listing();
      printed = true;
    }
  }
  engine.menu_window(kClose, range_window, range_title(), items);
  return printed;
}

int16_t PrintMenu::edit_printer_codes(const WindowDesc& setup_menu) {
  WindowEngine& engine = ui_.windows;
  codes_window.x = static_cast<int16_t>(setup_menu.x + setup_menu.width + 1);
  // Puts the Start field, one row below the box's top, level with the chosen item: for a menu at y
  // = 3 with item 2 chosen, the top is row 4 and the field row 5.
  codes_window.y = static_cast<int16_t>(setup_menu.y + setup_menu.current - 1);
  codes_window.fill_attr = slot_mark(7);
  // This is a mode of the shared engine, not of this window, so both ways out set it back to row
  // by row.
  engine.menu_window(kItemsColumnByColumn);
  if (engine.menu_window(kOpen, codes_window, codes_title(), kCodesItems) != 0) {
    engine.menu_window(kItemsRowByRow);
    return 1;
  }
  Screen& screen = ui_.screen;
  const int x = codes_window.x + kCodesFieldColumn, y = codes_window.y;
  help_.set_help_context(help_page::kPrinterCodes);
  ui_.messages.show_keyhelp(kValueFieldKeys);
  screen.put_text(x, y + 2, settings_.print_end_codes);

  FieldSpec field;
  field.x = static_cast<int16_t>(x);
  field.y = static_cast<int16_t>(y + 1);
  // The same limit of 10 characters that ControlCharCodes gives for each code.
  field.width = kCodesFieldWidth;
  field.max_length = kCodesFieldWidth;
  field.restore_all = 1;
  std::string text = settings_.print_start_codes;
  // Enter alone stores the code. After any other key the old one stays, and the dialog still goes
  // on to the End field.
  if (ui_.fields.edit_field(field, text) == 0) settings_.print_start_codes = text;
  // restore_all has put back the cells from before the edit, so the code now in force must be
  // written again. End needs no such step, as the box closes next.
  screen.put_text(x, y + 1, settings_.print_start_codes);
  field.y = static_cast<int16_t>(y + 2);
  text = settings_.print_end_codes;
  if (ui_.fields.edit_field(field, text) == 0) settings_.print_end_codes = text;

  engine.menu_window(kClose, codes_window, codes_title(), kCodesItems);
  engine.menu_window(kItemsRowByRow);
  return 1;
}

}  // namespace bl
