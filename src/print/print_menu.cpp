#include "print/print_menu.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/letter_case.h"
#include "screen/base/help_context.h"
#include "screen/ui.h"
#include "screen/window_op.h"
#include "setup/options/output_device.h"
#include "setup/options/settings.h"
#include "viewer/page/current_file.h"
#include "viewer/page/page_view.h"

namespace bl {

namespace {

using window_op::kChoose;
using window_op::kClose;
using window_op::kOpen;
using window_op::kItemsColumnByColumn;
using window_op::kItemsRowByRow;

// The leaves of the help page on printing a listing.
constexpr int16_t kLeafComplete = 0, kLeafExists = 1, kLeafPrinting = 2;

// The print menu's items.
constexpr int16_t kPrintFullFile = 1, kPrintSelected = 2, kOutputTo = 3, kControlChars = 4;
constexpr int16_t kErase = 1, kAppend = 2;

constexpr int kNameColumns = 17;        // the output name shows at most its last 17
constexpr int kNameEnd = 28;            // ... ending at the menu's x + 28
constexpr int kSwitchColumn = 26;       // "Yes" / "No " at the menu's x + 26
constexpr int kRangeFieldColumn = 9;    // the range fields at the window's x + 9
constexpr int kCodesFieldColumn = 8;
constexpr int16_t kCodesFieldWidth = 10;
constexpr int kNumberWidth = 7;         // "%7ld" in the fields and the progress box
constexpr int kRefreshMs = 40;          // the progress box and the Esc check, at most this often

constexpr const char* kMenuKeyhelp =
    "F1-Help ESC-Function\xFFMenu [UVEPX]\x1B\x1A-Function \x11┘/[char]-Select \x18\x19 Home End";
constexpr const char* kFieldKeyhelp = "F1-Help ESC-Cancel \x11┘-Accept CTRL+END-Clear \x1B\x1A Ins Del Home End";
constexpr const char* kExistsKeyhelp = "F1-Help ESC-Previous\xFFMenu \x11┘/[char]-Select \x1B\x18\x19\x1A Home End";
constexpr const char* kCompleteKeyhelp = "F1-Help Printing Complete-Press\xFF" "any\xFF" "key";

const std::string kMenuItems = " Print full file             ~ print Selected ~ output To:~ print Control chars:~";
const std::string kCodesItems = " Start~   End~";
const std::string kExistsItems = " Erase~ Append ~";

const std::string& range_title() {
  static const std::string t = cp437("┤ Printing Range ├");
  return t;
}
const std::string& codes_title() {
  static const std::string t = cp437("╡ Printer Transparent Data Control Codes ╞");
  return t;
}
const std::string& exists_title() {
  static const std::string t = cp437("┤ Disk File Exists. ...? ├");
  return t;
}

std::string dos_error_text(DosError e) {
  switch (e) {
    case DosError::file_not_found: return "no such file or device";
    case DosError::path_not_found: return "no such path";
    case DosError::access_denied: return "access denied";
    case DosError::too_many_open_files: return "too many open files";
    case DosError::write_fault: return "write fault";
    case DosError::read_fault: return "read fault";
    default: return "DOS error " + std::to_string(static_cast<int>(e));
  }
}

// Writes the whole listing through one DOS handle; the first failure is kept.
class DosSink final : public ListingSink {
 public:
  DosSink(Dos& dos, int16_t handle) : dos_(dos), handle_(handle), device_(dos.is_device(handle)) {}
  size_t write_size() const override { return device_ ? kDeviceWrite : kLargeWrite; }
  bool write(const char* data, size_t n) override {
    while (n > 0) {
      const auto chunk = static_cast<int32_t>(std::min<size_t>(n, size_t{1} << 30));
      const DosResult<int32_t> r = dos_.write(handle_, data, chunk);
      if (!r.ok() || r.value != chunk) {
        error = r.ok() ? DosError::write_fault : r.error;
        return false;
      }
      data += chunk;
      n -= static_cast<size_t>(chunk);
    }
    return true;
  }
  DosError error = DosError::none;

 private:
  Dos& dos_;
  int16_t handle_;
  bool device_;
};

// A number in the ACTION box's bar colour, at the cursor as the console writes it.
void put_box_number(Screen& screen, int x, int y, uint8_t attr, const char* format, int width, int64_t value) {
  screen.set_cursor_pos(x, y);
  screen.set_text_attr(attr);
  screen.write_format(format, width, value);
}

// Updates the progress box and asks for Esc at most every kRefreshMs, so that neither
// costs a terminal write or a system call per line.
class BoxProgress final : public ListingProgress {
 public:
  BoxProgress(Ui& ui, EscapePoll& escape, int width) : ui_(ui), escape_(escape), width_(width) {}
  bool after_lines(int64_t shown) override {
    const int64_t now = ui_.platform.clock.milliseconds();
    if (checked_ && now - last_ms_ < kRefreshMs) return false;
    checked_ = true;
    last_ms_ = now;
    draw(shown);
    ui_.screen.present_if_due();
    return escape_.escape_pressed();
  }
  void draw(int64_t shown) {
    const WindowDesc& box = ui_.messages.action_window;
    put_box_number(ui_.screen, box.x + 8, box.y + 1, static_cast<uint8_t>(box.bar_attr), "%*" PRId64, width_,
                   shown);
  }

 private:
  Ui& ui_;
  EscapePoll& escape_;
  int width_;
  bool checked_ = false;
  int64_t last_ms_ = 0;
};

}  // namespace

PrintMenu::PrintMenu(Ui& ui, Settings& settings, CurrentFile& file, HelpContext& help, EscapePoll& escape)
    : ui_(ui), settings_(settings), file_(file), help_(help), escape_(escape) {
  menu = window_at(13, 48, 3, 4, slot_mark(0));
  range_window = window_at(11, 50, 6, 2, slot_mark(6));
  codes_window = window_at(12, 1, 1, 2, slot_mark(7));
  exists_window = window_at(11, 46, 8, 2, slot_mark(0));
}

void PrintMenu::draw_menu_values() {
  Screen& screen = ui_.screen;
  const std::string& name = settings_.output_name;
  const size_t shown = std::min<size_t>(name.size(), kNameColumns);
  screen.set_text_attr(static_cast<uint8_t>(menu.text_attr));
  screen.set_cursor_pos(menu.x + kNameEnd + 1 - static_cast<int>(shown), menu.y + 3);
  screen.write_at_cursor(name.substr(name.size() - shown));
  screen.set_cursor_pos(menu.x + kSwitchColumn, menu.y + 4);
  screen.write_at_cursor(settings_.print_control_chars != 0 ? "Yes" : "No ");
}

int16_t PrintMenu::print_menu() {
  WindowEngine& engine = ui_.windows;
  const std::string title;
  print_first = 0;
  print_last = file_.file_size;
  int16_t remembered = kPrintFullFile;
  for (;;) {
    if (engine.menu_window(kOpen, menu, title, kMenuItems) != 0) return 0;
    draw_menu_values();
    menu.current = remembered;
    help_.set_help_context(help_page::kPrintMenu);
    ui_.messages.show_keyhelp(cp437(kMenuKeyhelp));
    const int16_t key = engine.menu_window(window_op::kChooseReturningLeftRight, menu, title, kMenuItems);
    remembered = menu.current;

    bool done = key != 0;
    if (!done) {
      switch (menu.current) {
        case kPrintFullFile:
          print_listing();
          done = true;
          break;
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
  settings_.output_device = device;
  settings_.output_name = name ? *name : *output_device_name(0, "");
}

bool PrintMenu::range_dialog() {
  WindowEngine& engine = ui_.windows;
  FieldEditor& fields = ui_.fields;
  // Wide enough for every offset of the file at hand; the window grows with it.
  const int64_t largest = std::max<int64_t>({file_.file_size, print_last, print_first, 0});
  const auto width = static_cast<int16_t>(std::max(kNumberWidth, decimal_digits(largest)));
  std::string first_item = " First";
  first_item.resize(std::max<size_t>(14, kRangeFieldColumn - 1 + static_cast<size_t>(width)), ' ');
  const std::string items = first_item + "~  Last~";

  range_window.x = static_cast<int16_t>(menu.x + 2);
  range_window.y = static_cast<int16_t>(menu.y + 3);
  if (engine.menu_window(kOpen, range_window, range_title(), items) != 0) return false;
  const int x = range_window.x + kRangeFieldColumn, y = range_window.y;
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
  ui_.messages.show_keyhelp(cp437(kFieldKeyhelp));
  bool printed = false;
  if (fields.edit_field(field, text) == 0) {
    // Truncated towards zero, as the division of the typed number by 16 does.
    print_first = parse_offset(text) / kListingLineBytes * kListingLineBytes;
    field.y = static_cast<int16_t>(y + 2);
    text = std::to_string(print_last);
    ui_.messages.show_keyhelp(cp437(kFieldKeyhelp));
    if (fields.edit_field(field, text) == 0) {
      print_last = parse_offset(text);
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
  codes_window.y = static_cast<int16_t>(setup_menu.y + setup_menu.current - 1);
  codes_window.fill_attr = slot_mark(7);
  engine.menu_window(kItemsColumnByColumn);
  if (engine.menu_window(kOpen, codes_window, codes_title(), kCodesItems) != 0) {
    engine.menu_window(kItemsRowByRow);
    return 1;
  }
  Screen& screen = ui_.screen;
  const int x = codes_window.x + kCodesFieldColumn, y = codes_window.y;
  help_.set_help_context(help_page::kPrinterCodes);
  ui_.messages.show_keyhelp(cp437(kFieldKeyhelp));
  screen.put_text(x, y + 2, settings_.print_end_codes);

  FieldSpec field;
  field.x = static_cast<int16_t>(x);
  field.y = static_cast<int16_t>(y + 1);
  field.width = kCodesFieldWidth;
  field.max_length = kCodesFieldWidth;
  field.restore_all = 1;
  std::string text = settings_.print_start_codes;
  if (ui_.fields.edit_field(field, text) == 0) settings_.print_start_codes = text;
  screen.put_text(x, y + 1, settings_.print_start_codes);
  field.y = static_cast<int16_t>(y + 2);
  text = settings_.print_end_codes;
  if (ui_.fields.edit_field(field, text) == 0) settings_.print_end_codes = text;

  engine.menu_window(kClose, codes_window, codes_title(), kCodesItems);
  engine.menu_window(kItemsRowByRow);
  return 1;
}

int16_t PrintMenu::ask_erase_or_append() {
  WindowEngine& engine = ui_.windows;
  int16_t choice = 0;
  engine.menu_window(kItemsColumnByColumn);
  if (engine.menu_window(kOpen, exists_window, exists_title(), kExistsItems) == 0) {
    help_.set_help_context(help_page::kPrintFileExists);
    help_.set_help_leaf(kLeafExists);
    ui_.messages.show_keyhelp(cp437(kExistsKeyhelp));
    engine.menu_window(kChoose, exists_window, exists_title(), kExistsItems);
    choice = exists_window.current;
    engine.menu_window(kClose, exists_window, exists_title(), kExistsItems);
  }
  engine.menu_window(kItemsRowByRow);
  return choice;
}

int16_t PrintMenu::open_output(bool append, DosError& error) {
  Dos& dos = ui_.platform.dos;
  const std::string& name = settings_.output_name;
  if (!append) {
    const DosResult<int16_t> created = dos.create(name);
    error = created.error;
    return created.ok() ? created.value : 0;
  }
  const DosResult<int16_t> opened = dos.open(name, OpenMode::write);
  error = opened.error;
  if (!opened.ok()) return 0;
  if (const DosResult<int64_t> end = dos.seek(opened.value, 0, SeekFrom::end); !end.ok()) {
    error = end.error;
    (void)dos.close(opened.value);
    return 0;
  }
  return opened.value;
}

void PrintMenu::report_open_failure(DosError error) {
  ui_.messages.show_message(
      line_with_path(" Cannot print to ", settings_.output_name, " - " + dos_error_text(error) + ". ~"));
}

int PrintMenu::progress_width() const {
  return std::max(kNumberWidth, decimal_digits(std::max<int64_t>(print_last, 0)));
}

// Erase would delete the file being listed, Append would write into it while it is read.
bool PrintMenu::output_is_current_file() const {
  return settings_.output_device == kListingFileDevice &&
         upper_ascii(settings_.output_name) == upper_ascii(listed_path());
}

std::string PrintMenu::listed_path() const {
  // The path it was opened under stays right when the data path changes later.
  if (!file_.full_path.empty()) return file_.full_path;
  return settings_.data_path + (settings_.data_path.size() > 3 ? "\\" : "") + file_.file_name;
}

void PrintMenu::print_listing() {
  Dos& dos = ui_.platform.dos;
  if (output_is_current_file()) {
    ui_.messages.show_message(line_with_path(" The listing cannot go into ", settings_.output_name, ", the file printed. ~"));
    return;
  }
  bool append = false;
  if (settings_.output_device == kListingFileDevice && dos.exists(settings_.output_name)) {
    const int16_t choice = ask_erase_or_append();
    if (choice != kErase && choice != kAppend) return;
    if (choice == kErase)
      if (const DosError e = dos.remove(settings_.output_name); e != DosError::none) {
        report_open_failure(e);
        return;
      }
    append = choice == kAppend;
  }

  // The box grows with the numbers, so that no digit covers the slash or leaves the box.
  const int width = progress_width();
  ui_.messages.set_action_label(action::kPrinting, " Print " + std::string(static_cast<size_t>(width), ' ') + "/" +
                                                 std::string(static_cast<size_t>(width), ' ') + "~");
  help_.set_help_leaf(kLeafPrinting);
  ui_.messages.action_box(action::kPrinting);
  const WindowDesc& box = ui_.messages.action_window;
  put_box_number(ui_.screen, box.x + 9 + width, box.y + 1, static_cast<uint8_t>(box.bar_attr), "%-*" PRId64,
                 width, print_last);

  DosError open_error = DosError::none;
  const int16_t out = open_output(append, open_error);
  if (out == 0) {
    report_open_failure(open_error);
    ui_.messages.action_box(action::kPop);
    return;
  }

  ListingHeader header;
  header.path = listed_path();
  if (const DosResult<FileStamp> stamp = dos.get_stamp(file_.handle); stamp.ok()) header.stamp = stamp.value;
  header.file_size = file_.file_size;
  header.now = ui_.platform.clock.now();
  header.first = print_first;
  header.last = print_last;
  const ListingFormatter formatter(
      {settings_.print_control_chars != 0, settings_.print_start_codes, settings_.print_end_codes});
  const ListingSource source{file_.handle, file_.file_size, print_first, print_last};
  DosSink sink(dos, out);
  BoxProgress progress(ui_, escape_, width);
  ListingOutcome outcome = write_listing(dos, source, header, formatter, sink, progress);
  // Pending bytes are written out at the close: a failure there is a failed listing too.
  if (const DosError e = dos.close(out); e != DosError::none && outcome.end != ListingEnd::write_failed) {
    outcome.end = ListingEnd::write_failed;
    sink.error = e;
  }
  file_.loaded_offset = kNoPage;  // the file position moved
  if (outcome.shown >= 0) progress.draw(outcome.shown);

  const std::string at = std::to_string(outcome.reached);
  switch (outcome.end) {
    case ListingEnd::complete:
    case ListingEnd::cancelled:
      help_.set_help_leaf(kLeafComplete);
      ui_.messages.show_keyhelp(cp437(kCompleteKeyhelp));
      ui_.keys.get_key();
      break;
    case ListingEnd::file_shortened:
      ui_.messages.show_message(" The file ended at offset " + at + " during printing:~ the listing stops there. ~");
      break;
    case ListingEnd::read_failed:
      ui_.messages.show_message(" Reading the file failed at offset " + at + ":~ the listing stops there. ~");
      break;
    case ListingEnd::write_failed:
      ui_.messages.show_message(line_with_path(" Printing to ", settings_.output_name,
                                               " failed - " + dos_error_text(sink.error) + ". ~"));
      break;
  }
  ui_.messages.action_box(action::kPop);
}

}  // namespace bl
