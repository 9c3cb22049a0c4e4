#include "document/file_operations.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/letter_case.h"
#include "screen/ui.h"
#include "document/file_stamp_text.h"
#include "document/page_view.h"

namespace bl {

namespace {

constexpr size_t kTitleLength = 73;
constexpr size_t kTitlePathStart = 8;  // behind "┤ FILE═►"
// One "─" stays behind " ├" at the longest: 8 + 62 + 2 = 72 of 73.
constexpr size_t kTitlePathMax = kTitleLength - kTitlePathStart - 3;
// The panel's data path stands at column 20 and must stop before the frame at column 79.
constexpr int kPanelRight = 78;
constexpr size_t kPanelPathMax = kPanelRight - 20 + 1;

}  // namespace

FileOperations::FileOperations(Ui& ui, Settings& settings, CurrentFile& file,
                               PageWindow& page_window, ScreenBackground& background)
    : ui_(ui), settings_(settings), file_(file), page_window_(page_window), background_(background) {}

void FileOperations::close_file() { file_.close(); }

void FileOperations::open_file() {
  close_file();
  settings_.file_name = upper_ascii(settings_.file_name);
  const std::string path = join_dos_path(settings_.data_path, settings_.file_name);

  const std::optional<std::string> host = ui_.platform.dos.host_name(path);
  const bool alias = host && upper_ascii(*host) != settings_.file_name;
  open_at(path, settings_.file_name, alias ? cp437(*host) : std::string());
}

FileOperations::OpenedAs FileOperations::opened_as() const {
  return {file_.full_path(), file_.file_name(), file_.host_name()};
}

void FileOperations::reopen(const OpenedAs& file) {
  close_file();
  open_at(file.path, file.name, file.host_name);
}

void FileOperations::reopen_if_replaced(std::string_view path, std::optional<FileId> replaced) {
  if (!file_.is_open()) return;
  const std::optional<FileId> open = file_.identity();
  const bool same = replaced && open ? *replaced == *open : upper_ascii(file_.full_path()) == upper_ascii(path);
  if (same) reopen(opened_as());
}

void FileOperations::open_at(const std::string& path, const std::string& name, const std::string& host_name) {
  if (file_.open(path, name, host_name) != DosError::none) {
    ui_.messages.show_message(line_with_path(kInvalidFileName, path, " ~"));
    return;
  }
  if (file_.locked_by_another()) ui_.messages.show_message(kLockedByAnother);
  // A file with offsets of 9 digits keeps room for the full offset at the title's end.
  const std::string box = offset_box(0, file_.file_size(), settings_.hex_offsets != 0);
  rewrite_page_title(page_window_.title, path, file_.host_name(), box.empty() ? 0 : box.size() + 1);
  if (on_opened) on_opened();
}

void FileOperations::make_backup() {
  // Opened again by the path it was opened under: the data path may name another folder
  // by now, with another file of the same name or none.
  const OpenedAs copied_file = opened_as();
  file_.copy_backup([this, &copied_file](bool copied) {
    // A copy that failed is said so, not reported as a backup.
    if (copied)
      ui_.messages.show_message(line_with_path(" Backup file is ", file_.backup_name(), " ~"));
    else
      ui_.messages.show_message(line_with_path(" No backup made: copying to ", file_.backup_name(), " failed. ~"));
    reopen(copied_file);
  });
}

void FileOperations::show_file_info() {
  Screen& screen = ui_.screen;
  background_.clear_rows(screen, 4, 8);
  screen.put_text(9, 4, cp437("Data Path═\x10"));
  screen.put_text(20, 4, path_end(settings_.data_path, kPanelPathMax));
  if (!file_.is_open()) return;

  screen.put_text(14, 5, cp437("File Name═\x10"));
  screen.put_text(25, 5, file_.file_name());
  // An alias is followed by the host's own name, so the user sees which file it is.
  if (!file_.host_name().empty()) {
    const int x = 25 + static_cast<int>(file_.file_name().size());
    screen.put_text(x, 5, " = " + path_end(file_.host_name(), static_cast<size_t>(kPanelRight - x - 2)));
  }

  char line[64];
  // A file opened read-only says so where the user looks first.
  std::snprintf(line, sizeof line, "Size\xCD\x10%lld%s", static_cast<long long>(file_.file_size()),
                file_.read_only() ? "  (read-only)" : "");
  screen.put_text(19, 6, line);

  const DosResult<FileStamp> stamp = file_.stamp();
  const FileStamp s = stamp.ok() ? stamp.value : FileStamp{};
  screen.put_text(19, 7, "Date\xCD\x10" + date_text(s));
  screen.put_text(19, 8, "Time\xCD\x10" + time_text(s));
}

void rewrite_page_title(std::string& title, std::string_view path, std::string_view host_name,
                        size_t reserve) {
  title.resize(kTitleLength, '\xC4');
  constexpr size_t kRoomMin = 24;
  const size_t title_room = kTitlePathMax - std::min(reserve, kTitlePathMax - kRoomMin);
  // The host's own name of an alias follows in a box of its own: it says more than the
  // alias, so it keeps up to kHostMin characters and the path shows its end in the rest.
  static const std::string open_box = cp437("─┤ "), close_box = cp437(" ├");
  size_t path_room = title_room;
  std::string host_box;
  if (!host_name.empty()) {
    constexpr size_t kHostMin = 20;
    const size_t box = open_box.size() + close_box.size();
    path_room = std::min(path.size(), title_room - box - std::min(host_name.size(), kHostMin));
    const size_t host_room = title_room - path_room - box;
    host_box = open_box + path_end(host_name, host_room) + close_box;
  }
  const std::string text = path_end(path, path_room) + close_box + host_box;
  title.replace(kTitlePathStart, text.size(), text);
  // Everything behind " ├" becomes "─", so no tail of an earlier, longer path remains.
  for (size_t i = kTitlePathStart + text.size(); i < kTitleLength; ++i) title[i] = '\xC4';
}

}  // namespace bl
