/*
 * Runs a pull-down menu of setup actions and the windows that open beside it for menu colours and
 * mouse values. One loop opens the menu, lets the user choose, acts on the item and closes the
 * menu again before the next pass, so every pass starts with no menu window open. The actions
 * write into the shared settings; a change that affects the look of the screen goes through one
 * refresh, which closes the menu, repaints everything and reopens it. The side windows take their
 * position from the parent window and its current item, so the parent must be placed and have its
 * item chosen first.
 */
#include "setup/setup_menu.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "display/keyhelp_line.h"
#include "display/help_context.h"
#include "platform/cp437.h"
#include "platform/typed_number.h"
#include "screen/ui.h"
#include "screen/window_op.h"
#include "setup/data_path.h"
#include "setup/file_selector.h"
#include "setup/colour_setup.h"
#include "setup/save_options.h"
#include "document/current_file.h"
#include "document/file_operations.h"

namespace bl {

namespace {

namespace op = window_op;

constexpr int16_t kMenuStyle = 13, kMenuRow = 3, kMenuRows = 7;
constexpr int kOptionsSlot = 0, kSampleSlot = 1;
// Items 1 to 8 stand for colour slots 0 to 7; item 9 is the one that restores the defaults.
constexpr int16_t kMenuTypeStyle = 12, kMenuTypeRows = 9, kDefaultColorsItem = 9;
constexpr int16_t kSampleStyle = 11, kSampleRows = 2;
constexpr int16_t kMouseStyle = 12, kMouseRows = 3, kMouseColumn = 15, kMouseValueColumn = 18;
constexpr int16_t kMouseX = 1, kMouseY = 2, kMouseLeftButton = 3;
constexpr int16_t kMonitorNameColumn = 10;
// Key results carry the scan code in the high byte and the character in the low byte, which is 0
// for an arrow.
constexpr int16_t kLeftArrow = scan::Left * 256;
constexpr int kEnter = 0x0D, kEsc = 0x1B;

// By monitor_choice: the name shown and the attribute mask of the screen.
struct MonitorRow {
  const char* name;
  uint8_t attribute_mask;
};
// The mask 0x7F drops the top bit of an attribute, so 0x9F becomes 0x1F; 0xFF keeps all eight
// bits. The names are padded to four characters so that a new one covers the old.
constexpr std::array<MonitorRow, 3> kMonitors{{{"MONO", 0x7F}, {"CGA ", 0x7F}, {"EGA+", 0xFF}}};

// Keeps the index into kMonitors in range: a choice outside the known values counts as EGA+.
int16_t valid_monitor(int16_t choice) {
  return choice >= Settings::kMono && choice <= Settings::kEgaPlus ? choice : Settings::kEgaPlus;
}

// A window level with the chosen item of the window it opens from, right of it.
WindowDesc beside(const WindowDesc& from, int16_t style, int16_t rows, int slot) {
  return window_at({.style = style,
                    .x = column_beside(from),
                    .y = row_level_with(from, from.current),
                    .rows = rows,
                    .fill_attr = slot_mark(slot)});
}

}  // namespace

// The tilde ends an item, and the order of the items must match the numbers in Item and the mouse
// and colour constants, because a choice comes back as a position counted from 1.
SetupMenu::SetupMenu(Parts parts)
    : items(cp437(" Data path   \x10~ select File \x10~ Monitor~ moUse       \x10~ menu Colors \x10~"
                  " edit Print  \x10~ save Options\x10~")),
      menu_type_title(cp437("╡ Menu Type ╞")),
      menu_type_items(cp437(" Options       \x10~ Main          \x10~ Background    \x10~ Actions       \x10~"
                            " messaGes      \x10~ View          \x10~ data Entry    \x10~ file Select   \x10~"
                            " Default colors~")),
      sample_title(cp437("┤ Menu Border ├")),
      sample_items(" Selected~ Non-selected    ~"),
      mouse_title(cp437("╡ MOUSE PARAMETERS ╞")),
      mouse_items(" X Mickeys/Pixel:xxxxx ~ Y Mickeys/Pixel:~ Left Button:~"),
      p_(std::move(parts)) {}

bool SetupMenu::open_menu() {
  window.fill_attr = slot_mark(kOptionsSlot);
  if (p_.ui.windows.menu_window(op::kOpen, window, title, items) != 0) return false;
  show_monitor_name();
  return true;
}

// May be called when the menu is already closed, as after a refresh that could not reopen it.
void SetupMenu::close_menu() {
  if (window.is_open()) p_.ui.windows.menu_window(op::kClose, window, title, items);
}

// Writes over the blank part of the Monitor item, so it must follow each opening of the window:
// with the window at row 3 the name lands on row 6.
void SetupMenu::show_monitor_name() {
  const MonitorRow& row = kMonitors[static_cast<size_t>(valid_monitor(p_.settings.monitor_choice))];
  p_.ui.screen.put_text(window.x + kMonitorNameColumn, window.y + kMonitor, row.name);
}

int16_t SetupMenu::setup_menu(int16_t column) {
  WindowEngine& engine = p_.ui.windows;
  window = window_at({.style = kMenuStyle, .x = column, .y = kMenuRow, .rows = kMenuRows, .fill_attr = slot_mark(kOptionsSlot)});
  // Each run starts on select File; later passes start on the item used last.
  next_item = kSelectFile;
  for (;;) {
    p_.files.show_file_info();
    if (!open_menu()) return 0;
    window.current = next_item;
    engine.menu_window(op::kPaintBar, window, title, items);
    p_.help.set_help_context(help_page::kSetupMenu);
    p_.ui.messages.show_keyhelp(kPullDownKeys);
    p_.ui.keys.wait_key_animated();
    const int16_t key = engine.menu_window(op::kChooseReturningLeftRight, window, title, items);
    // With no item chosen, current is 0, and the remembered position is kept.
    if (window.current > 0) next_item = window.current;
    // The order matters: an item runs only when no key is left for the menu bar and something was
    // chosen. When run_item ends the menu, key is 0.
    const bool leave = key != 0 || window.current == 0 || run_item(window.current);
    close_menu();
    if (leave) return key;
  }
}

bool SetupMenu::run_item(int16_t item) {
  switch (item) {
    case kDataPath:
      p_.help.set_help_context(help_page::kDataPath);
      choose_data_path();
      // Whether or not the path was changed, the bar moves on to select File.
      next_item = kSelectFile;
      return false;
    case kSelectFile:
      p_.help.set_help_context(help_page::kSelectFile);
      return choose_file();
    case kMonitor:
      cycle_monitor();
      return false;
    case kMouse:
      p_.help.set_help_context(help_page::kMouseParameters);
      edit_mouse_parameters();
      return false;
    case kMenuColors:
      p_.help.set_help_context(help_page::kColourMenu);
      colour_menu();
      // Needed after a cancel too, since the colour sample overwrites a scheme slot that only
      // applying the colours puts right.
      refresh_setup_screen();
      return false;
    case kEditPrint:
      p_.help.set_help_context(help_page::kPrinterCodes);
      // Calling an empty std::function would throw, so an unset dialog is skipped.
      if (p_.edit_print_codes) p_.edit_print_codes(window);
      return false;
    case kSaveOptions:
      p_.help.set_help_context(help_page::kSaveOptions);
      p_.options.save_options();
      return false;
    default: return false;
  }
}

// An accepted path closes the current file even when the path cannot be reached; the
// menu bar then offers View, Edit and Print no more.
void SetupMenu::choose_data_path() {
  if (!p_.selector.select_data_path(window)) {
    p_.data_path.keep_existing();
    return;
  }
  p_.data_path.change_data_path(p_.selector.work_path);
  p_.files.close_file();
  // The name goes with the file just closed; clearing it before the refresh keeps it from standing
  // for a file in the new path.
  p_.settings.file_name.clear();
  refresh_setup_screen();
}

// setUp ends once the chosen file is open; one that cannot be opened has been reported
// and the menu stays for another choice.
bool SetupMenu::choose_file() {
  if (!p_.selector.select_file()) return false;
  if (!p_.settings.file_name.empty()) p_.files.open_file();
  refresh_setup_screen();
  // Both tests are needed: with an empty name open_file was not called, and a file still open
  // would be an earlier one.
  return p_.file.is_open() && !p_.settings.file_name.empty();
}

// The order matters: the window closes before the screen under it is repainted, and the colours
// are applied before anything is drawn in them. Reopening last puts the menu on top, as the
// caller's loop expects to find it.
void SetupMenu::refresh_setup_screen() {
  close_menu();
  p_.colours.apply_colours();
  p_.screen.redraw_main_screen();
  p_.files.show_file_info();
  static_cast<void>(open_menu());  // a menu that cannot open again is simply left closed
}

void SetupMenu::cycle_monitor() {
  // Wraps round after the last monitor. An out-of-range choice is first taken as EGA+, so its
  // successor is MONO.
  const auto next = static_cast<int16_t>((valid_monitor(p_.settings.monitor_choice) + 1) % 3);
  p_.settings.choose_monitor(next);
  p_.ui.screen.set_colour_mask(kMonitors[static_cast<size_t>(next)].attribute_mask);
  refresh_setup_screen();
}

int16_t SetupMenu::colour_menu() {
  WindowEngine& engine = p_.ui.windows;
  menu_type_window = beside(window, kMenuTypeStyle, kMenuTypeRows, kOptionsSlot);
  if (engine.menu_window(op::kOpen, menu_type_window, menu_type_title, menu_type_items) != 0) return 1;
  int16_t result = 1;
  for (;;) {
    p_.help.set_help_context(help_page::kColourMenu);
    p_.ui.messages.show_keyhelp(kSubMenuKeys);
    const int16_t key =
        engine.menu_window(op::kChooseReturningLeftRight, menu_type_window, menu_type_title, menu_type_items);
    const int16_t item = menu_type_window.current;
    // Left arrow and Esc both go back to the setup menu; other returned keys, such as Right, are
    // ignored.
    if (key == kLeftArrow || (key == 0 && item == 0)) break;
    if (key != 0) continue;
    if (item == kDefaultColorsItem) {
      p_.colours.set_default_colours();
      result = 0;
      break;
    }
    // A cancelled sample leaves the menu for another choice.
    if (edit_colour(item - 1) == 0) {
      result = 0;
      break;
    }
  }
  engine.menu_window(op::kClose, menu_type_window, menu_type_title, menu_type_items);
  return result;
}

// The sample window is drawn from colour-scheme slot 1, which holds the candidate
// until the colours are applied again.
int16_t SetupMenu::edit_colour(int slot) {
  WindowEngine& engine = p_.ui.windows;
  // The slot must be a valid index of the table. The reference is written only on Enter, so a
  // cancel leaves the stored colour as it was.
  uint8_t& colour = p_.settings.colour_table[static_cast<size_t>(slot)];
  // The high four bits are the background and the low four the foreground: 0x1E gives 1 and 14.
  int background = colour >> 4, foreground = colour & 0x0F;
  for (;;) {
    engine.colours.set_slot(kSampleSlot, static_cast<uint8_t>(background * 16 + foreground));
    // The window is opened afresh for each key, so that it is drawn in the candidate just put into
    // the slot.
    sample_window = beside(menu_type_window, kSampleStyle, kSampleRows, kSampleSlot);
    if (engine.menu_window(op::kOpen, sample_window, sample_title, sample_items) != 0) return 1;
    sample_window.current = 1;
    engine.menu_window(op::kPaintBar, sample_window, sample_title, sample_items);
    p_.ui.messages.show_keyhelp(kColourSampleKeys);
    p_.ui.keys.get_key();
    const KeyEvent key = p_.ui.keys.last_key();
    engine.menu_window(op::kClose, sample_window, sample_title, sample_items);
    if (key.char_code == kEnter) {
      colour = static_cast<uint8_t>(background * 16 + foreground);
      return 0;
    }
    if (key.char_code == kEsc) return 1;
    // Only keys without a character, such as the arrows, go on to the scan codes.
    if (key.char_code != 0) continue;
    switch (key.scan_code) {
      case scan::Up: background = (background + 1) & 0x0F; break;
      // Adding 15 and keeping four bits steps down by one with wrap-round: 0 becomes 15, and 15
      // becomes 14.
      case scan::Down: background = (background + 15) & 0x0F; break;
      case scan::Left: foreground = (foreground + 1) & 0x0F; break;
      case scan::Right: foreground = (foreground + 15) & 0x0F; break;
      default: break;
    }
  }
}

void SetupMenu::write_mouse_values() {
  const Settings& s = p_.settings;
  const std::array<int16_t, 3> values{s.mickeys_per_pixel_x, s.mickeys_per_pixel_y, s.left_button};
  for (size_t i = 0; i < values.size(); ++i) {
    char text[8];
    // Right-aligned in five cells, so a short value blanks the digits of a longer one. The longest
    // text, -32768, takes seven bytes with its terminator.
    std::snprintf(text, sizeof text, "%5d", values[i]);
    p_.ui.screen.put_text(mouse_window.x + kMouseValueColumn, mouse_window.y + 1 + static_cast<int>(i), text);
  }
}

// True when a value was stored. The field has room for every 16-bit value, the sign
// included; a text that is no number or does not fit 16 bits is refused with a beep.
bool SetupMenu::edit_mouse_value(int item) {
  // Expects item 1 or 2; the caller handles the left button itself.
  int16_t& value = item == kMouseX ? p_.settings.mickeys_per_pixel_x : p_.settings.mickeys_per_pixel_y;
  std::string text = std::to_string(value);
  FieldSpec field;
  field.x = static_cast<int16_t>(mouse_window.x + kMouseValueColumn);
  field.y = static_cast<int16_t>(mouse_window.y + item);
  field.width = 6;
  field.max_length = 6;
  field.attr = 0x0F;
  p_.ui.messages.show_keyhelp(kValueFieldKeys);
  // The number is compared while still 64 bits wide, so 40000 is refused instead of wrapping to a
  // negative value.
  const auto fits = [](std::string_view typed) {
    const std::optional<int64_t> n = parse_typed_number(typed);
    return n && *n >= INT16_MIN && *n <= INT16_MAX;
  };
  if (p_.ui.fields.edit_field(field, text, fits) != 0) return false;
  // Relies on edit_field returning 0 only for a text that fits accepted; otherwise there might be
  // no number to take.
  value = static_cast<int16_t>(*parse_typed_number(text));
  // Comes after the store, because the mouse is initialised again from the settings.
  p_.screen.mouse_sensitivity_changed();
  return true;
}

int16_t SetupMenu::edit_mouse_parameters() {
  WindowEngine& engine = p_.ui.windows;
  p_.help.set_help_leaf(help_leaf::kMouseParameters);
  mouse_window = window_at({.style = kMouseStyle,
                            .x = static_cast<int16_t>(window.x + kMouseColumn),
                            .y = row_level_with(window, window.current),
                            .rows = kMouseRows,
                            .fill_attr = slot_mark(kOptionsSlot)});
  if (engine.menu_window(op::kOpen, mouse_window, mouse_title, mouse_items) != 0) return 0;
  // Once a value is stored the result stays -1, even if a later edit is cancelled.
  int16_t result = 0;
  for (;;) {
    write_mouse_values();
    p_.ui.messages.show_keyhelp(kSubMenuKeys);
    engine.menu_window(op::kChoose, mouse_window, mouse_title, mouse_items);
    const int16_t item = mouse_window.current;
    if (item <= 0) break;
    if (item == kMouseLeftButton) {
      // 1 and 2 swap; any other value (the mouse not yet set up) becomes 1.
      p_.settings.left_button = p_.settings.left_button == 1 ? 2 : 1;
      result = -1;
      continue;
    }
    if (edit_mouse_value(item)) result = -1;
  }
  engine.menu_window(op::kClose, mouse_window, mouse_title, mouse_items);
  return result;
}

}  // namespace bl
