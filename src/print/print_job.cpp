#include "print/print_job.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "display/keyhelp_line.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/letter_case.h"
#include "print/listing_writer.h"
#include "print/print_listing.h"
#include "display/help_context.h"
#include "screen/ui.h"
#include "screen/window_op.h"
#include "options/output_device.h"
#include "options/settings.h"
#include "document/current_file.h"
#include "document/page_view.h"

namespace bl {

namespace {

using window_op::kChoose;
using window_op::kClose;
using window_op::kOpen;
using window_op::kItemsColumnByColumn;
using window_op::kItemsRowByRow;

// The leaves of the help page on printing a listing.
constexpr int16_t kLeafComplete = 0, kLeafExists = 1, kLeafPrinting = 2;

constexpr int16_t kErase = 1, kAppend = 2;
constexpr int kNumberWidth = 7;  // "%7ld" in the progress box, wider for larger offsets
constexpr int kRefreshMs = 40;   // the progress box and the Esc check, at most this often


const std::string kExistsItems = " Erase~ Append ~";

const std::string& exists_title() {
  static const std::string t = cp437("┤ Disk File Exists. ...? ├");
  return t;
}

std::string dos_error_text(DosError e) {
  switch (e) {
    case DosError::file_not_found: return "no such file or device";
    case DosError::path_not_found: return "no such path";
    case DosError::access_denied: return "access denied";
    case DosError::not_ready: return "not ready, nothing takes the data";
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

PrintJob::PrintJob(Ui& ui, Settings& settings, CurrentFile& file, HelpContext& help, EscapePoll& escape)
    : ui_(ui), settings_(settings), file_(file), help_(help), escape_(escape) {
  exists_window = window_at({.style = 11, .x = 46, .y = 8, .rows = 2, .fill_attr = slot_mark(0)});
}

int16_t PrintJob::ask_erase_or_append() {
  WindowEngine& engine = ui_.windows;
  int16_t choice = 0;
  engine.menu_window(kItemsColumnByColumn);
  if (engine.menu_window(kOpen, exists_window, exists_title(), kExistsItems) == 0) {
    help_.set_help_context(help_page::kPrintFileExists);
    help_.set_help_leaf(kLeafExists);
    ui_.messages.show_keyhelp(kSubMenuKeys);
    engine.menu_window(kChoose, exists_window, exists_title(), kExistsItems);
    choice = exists_window.current;
    engine.menu_window(kClose, exists_window, exists_title(), kExistsItems);
  }
  engine.menu_window(kItemsRowByRow);
  return choice;
}

int16_t PrintJob::open_output(bool append, DosError& error) {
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

void PrintJob::report_open_failure(DosError error) {
  ui_.messages.show_message(
      line_with_path(" Cannot print to ", settings_.output_name, " - " + dos_error_text(error) + ". ~"));
}

// Erase would delete the file being listed, Append would write into it while it is read.
// The file is known by its identity, so that no link, second name or device variable
// leads the listing into it; a platform without identities is asked by name.
bool PrintJob::output_is_current_file(int16_t output) const {
  Dos& dos = ui_.platform.dos;
  const std::optional<FileId> listed = file_.identity();
  const std::optional<FileId> out = output != 0 ? dos.handle_id(output) : dos.file_id(settings_.output_name);
  if (listed && out) return *listed == *out;
  return settings_.output_device == kListingFileDevice &&
         upper_ascii(settings_.output_name) == upper_ascii(listed_path());
}

void PrintJob::report_output_is_current_file() {
  ui_.messages.show_message(line_with_path(" The listing cannot go into ", settings_.output_name, ", the file printed. ~"));
}

std::string PrintJob::listed_path() const {
  // The path it was opened under stays right when the data path changes later.
  if (!file_.full_path().empty()) return file_.full_path();
  return join_dos_path(settings_.data_path, settings_.file_name);
}

void PrintJob::print_listing(int64_t first, int64_t last) {
  Dos& dos = ui_.platform.dos;
  if (output_is_current_file(0)) {
    report_output_is_current_file();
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
  const int width = std::max(kNumberWidth, decimal_digits(std::max<int64_t>(last, 0)));
  ui_.messages.set_action_label(action::kPrinting, " Print " + std::string(static_cast<size_t>(width), ' ') + "/" +
                                                 std::string(static_cast<size_t>(width), ' ') + "~");
  help_.set_help_leaf(kLeafPrinting);
  ui_.messages.action_box(action::kPrinting);
  const WindowDesc& box = ui_.messages.action_window;
  put_box_number(ui_.screen, box.x + 9 + width, box.y + 1, static_cast<uint8_t>(box.bar_attr), "%-*" PRId64,
                 width, last);

  DosError open_error = DosError::none;
  const int16_t out = open_output(append, open_error);
  if (out == 0) {
    report_open_failure(open_error);
    ui_.messages.action_box(action::kPop);
    return;
  }
  // Checked again on what was opened: the name may lead elsewhere by now.
  if (output_is_current_file(out)) {
    (void)dos.close(out);  // nothing was written through it
    ui_.messages.action_box(action::kPop);
    report_output_is_current_file();
    return;
  }

  ListingHeader header;
  header.path = listed_path();
  if (const DosResult<FileStamp> stamp = file_.stamp(); stamp.ok()) header.stamp = stamp.value;
  header.file_size = file_.file_size();
  header.now = ui_.platform.clock.now();
  header.first = first;
  header.last = last;
  const ListingFormatter formatter(
      {settings_.print_control_chars != 0, settings_.print_start_codes, settings_.print_end_codes});
  const ListingSource source{0, file_.file_size(), first, last};
  const ListingRead read = [this](int64_t offset, uint8_t* buffer, int32_t n) {
    return file_.read_at(offset, buffer, n);
  };
  DosSink sink(dos, out);
  BoxProgress progress(ui_, escape_, width);
  ListingOutcome outcome = write_listing(read, source, header, formatter, sink, progress);
  // Pending bytes are written out at the close: a failure there is a failed listing too.
  if (const DosError e = dos.close(out); e != DosError::none && outcome.end != ListingEnd::write_failed) {
    outcome.end = ListingEnd::write_failed;
    sink.error = e;
  }
  if (outcome.shown >= 0) progress.draw(outcome.shown);

  const std::string at = std::to_string(outcome.reached);
  switch (outcome.end) {
    case ListingEnd::complete:
    case ListingEnd::cancelled:
      help_.set_help_leaf(kLeafComplete);
      ui_.messages.show_keyhelp(kPrintCompleteKeys);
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
