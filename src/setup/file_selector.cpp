/*
 * Lets the user pick a drive and directory, or a file, from windows of sorted directory entries.
 * Both ways share one table: scan_directory fills it, pick shows one page in a window of its own
 * and returns either a table index or the key that ended the choice, and the caller then pages,
 * steps or returns. The directory walk enters work_path and reads it again on every turn, while
 * the file list is read once and then only paged. The search pattern carries no path, so a
 * directory must be made current before it is scanned.
 */
#include "setup/file_selector.h"

#include <algorithm>

#include "display/keyhelp_line.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/letter_case.h"
#include "display/help_context.h"
#include "screen/messages.h"
#include "screen/ui.h"
#include "screen/window_op.h"
#include "document/current_file.h"
#include "document/file_operations.h"
#include "setup/data_path.h"

namespace bl {

namespace {

namespace op = window_op;

constexpr int16_t kPickStyle = 12, kPickColumn = 2, kWalkRow = 5, kFileRow = 6;
constexpr int kPickSlot = 7, kDriveSlot = 0, kBackgroundSlot = 2;
constexpr int16_t kDriveStyle = 12, kDriveRows = 13;
constexpr int kColumnsPerRow = 5;
constexpr size_t kItemWidth = 14;  // a blank, the 12-character name, a blank
constexpr size_t kTitleMin = 73, kTitleMax = 74;
constexpr int kPathLastColumn = 78;
constexpr int kDriveCount = 26;

constexpr uint8_t kFindDirectories = attr::directory;
constexpr uint8_t kFindFiles = 0;  // normal, read-only and archive files only
constexpr uint8_t kPathFiller = 0xFA;

const std::string kAcceptPath = "accept path";
const std::string kRootLabel = ". <root dir>";
const std::string kParentLabel = ".. <parent>";
const std::string kOverflow = " There are more that 512 files in this directory - excess bypassed. ~";

// Exchanges the foreground and background halves of a text attribute: 0x17 becomes 0x71.
uint8_t swap_nibbles(uint8_t a) { return static_cast<uint8_t>((a << 4) | (a >> 4)); }

// Counts drives from 0, so "c:\DOS" gives 2. It reads path[0] unchecked; call it after has_drive
// has answered true.
int16_t drive_of(std::string_view path) {
  return static_cast<int16_t>(upper_letter(static_cast<uint8_t>(path[0])) - 'A');
}

bool has_drive(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

// The page PgUp or PgDn leads to in a table of count entries; the same page at either end.
int next_page(int page_start, int16_t key, int count) {
  // With 100 entries PgDn leads from 0 to 75 and then stays, as 150 is past the end; PgUp leads
  // back to 0. A page reached by PgDn therefore holds at least one entry.
  if (key == op::kChosePgUp && page_start >= FileSelector::kPageSize) return page_start - FileSelector::kPageSize;
  if (key == op::kChosePgDn && page_start + FileSelector::kPageSize < count) return page_start + FileSelector::kPageSize;
  return page_start;
}

}  // namespace

FileSelector::FileSelector(Ui& ui, Settings& settings, CurrentFile& file, FileOperations& files,
                           HelpContext& help)
    : ui_(ui), settings_(settings), file_(file), files_(files), help_(help) {
  // Scans stop at kMaxEntries, so the table stays within this room.
  entries.reserve(kMaxEntries + 2);
  // Each drive starts on a multiple of three characters (" a~"), which puts the letter of drive d
  // at d * 3 + 1. probe_drives relies on this when it changes letters in place.
  for (int d = 0; d < kDriveCount; ++d) {
    drive_items += ' ';
    drive_items += static_cast<char>('a' + d);
    drive_items += d == kDriveCount - 1 ? " ~  " : "~";
  }
}

FileSelector::ScanResult FileSelector::scan_directory(std::string_view pattern, bool directories_only,
                                                      int first) {
  ScanResult result;
  ui_.messages.action_box(action::kReadDirectory);
  // Drops the results of an earlier scan but keeps the entries the caller put in front.
  entries.resize(static_cast<size_t>(first));
  Dos& dos = ui_.platform.dos;
  FindState state;
  DosResult<FindEntry> found = dos.find_first(pattern, directories_only ? kFindDirectories : kFindFiles, state);
  // Finding nothing is a normal result with no new entries, not an error.
  if (!found.ok() && found.error != DosError::no_more_files) result.error = found.error;
  for (; found.ok(); found = dos.find_next(state)) {
    // A DOS search for directories returns ordinary files as well, so they are dropped here. The
    // exact comparison also leaves out directories with a further attribute, such as hidden ones.
    if (directories_only && found.value.attributes != attr::directory) continue;
    // Sorted from `first` on only: a directory named "!" would otherwise sort before the
    // walk's entry 0 and push "accept path" off its place.
    const auto from = entries.begin() + first;
    // The place to insert is also the test for a duplicate: in a sorted table an equal name can
    // stand only there.
    const auto at = std::lower_bound(from, entries.end(), found.value.name);
    if (at != entries.end() && *at == found.value.name) continue;
    entries.insert(at, found.value.name);
    // The limit counts the entries before `first` too, so "accept path" takes one of the places in
    // the walk.
    if (static_cast<int>(entries.size()) >= kMaxEntries) {
      result.overflow = true;
      break;
    }
  }
  result.count = static_cast<int>(entries.size());
  ui_.messages.action_box(action::kPop);
  return result;
}

std::string FileSelector::build_page_items(int page_start) const {
  std::string items;
  // The last page may be short: with 100 entries, the page from 75 ends at 100 and has 25 items.
  const int end = std::min<int>(page_start + kPageSize, static_cast<int>(entries.size()));
  for (int i = page_start; i < end; ++i) {
    std::string item = " " + entries[static_cast<size_t>(i)];
    // Equal widths keep the columns aligned: " README.TXT" has 11 characters and gets three
    // blanks. The "~" added below is the item's end mark and not part of the width.
    item.resize(kItemWidth, ' ');
    std::replace(item.begin(), item.end(), '~', ' ');  // put in once drawn: show_name_tildes
    items += item + "~";
  }
  return items;
}

std::string FileSelector::build_pick_title() const {
  std::string title = cp437("╡ PICK LIST - ") + ui_.platform.dos.current_directory() + cp437(" ╞");
  // For "C:\" the text is 19 characters long, so 54 fillers follow.
  if (title.size() < kTitleMin) title.append(kTitleMin - title.size(), '\xCD');
  if (title.size() > kTitleMax) title.resize(kTitleMax);
  return title;
}

// A "~" of an alias (LONGNA~1.TXT) would end its item: the window is drawn with a blank
// there and the "~" is put in after.
void FileSelector::show_name_tildes(int page_start) {
  const int end = std::min<int>(page_start + kPageSize, static_cast<int>(entries.size()));
  for (int i = page_start; i < end; ++i) {
    const std::string& name = entries[static_cast<size_t>(i)];
    const int n = i - page_start + 1;
    // The added 1 skips the item's leading blank: the "~" of LONGNA~1.TXT is at index 6 and lands
    // seven columns into the item. The bound keeps the writing inside the item's 14 columns.
    for (size_t c = 0; c < name.size() && c + 1 < kItemWidth; ++c)
      if (name[c] == '~')
        ui_.screen.put_char(ui_.windows.item_col(pick_window, n) + 1 + static_cast<int>(c),
                            ui_.windows.item_row(pick_window, n), '~');
  }
}

void FileSelector::show_pick_prompt(std::string_view prompt) {
  const WindowDesc& w = pick_window;
  const int last = w.x + w.width;  // the cell left of the bottom-right corner
  // The prompt is right-aligned: with last at 76, one of 44 characters starts at 33. One wider
  // than the border starts just inside the left corner and loses its end, so the loop never reads
  // past the prompt.
  const int first = std::max<int>(w.x + 1, last - static_cast<int>(prompt.size()) + 1);
  const int row = w.y + w.rows + 1;
  for (int x = first, i = 0; x <= last; ++x, ++i)
    ui_.screen.put_cell(x, row, static_cast<uint8_t>(w.frame_attr), static_cast<uint8_t>(prompt[static_cast<size_t>(i)]));
}

FileSelector::Pick FileSelector::pick(int page_start, int16_t row, std::string_view prompt,
                                      std::string_view keyhelp) {
  Pick result;
  WindowEngine& engine = ui_.windows;
  const std::string items = build_page_items(page_start);
  const std::string title = build_pick_title();
  // The window is only as high as its page needs: 10 entries take two rows, 11 take three. Callers
  // must not pass an empty page; the walk has at least "accept path", and select_file returns
  // early when it finds no files.
  const int on_page = std::min<int>(kPageSize, static_cast<int>(entries.size()) - page_start);
  pick_window = window_at({.style = kPickStyle,
                           .x = kPickColumn,
                           .y = row,
                           .rows = static_cast<int16_t>((on_page - 1) / kColumnsPerRow + 1),
                           .fill_attr = slot_mark(kPickSlot)});
  // When opening fails there is nothing to close, and shown stays false so that the caller gives
  // up instead of asking again.
  if (engine.menu_window(op::kOpen, pick_window, title, items) != 0) return result;
  result.shown = true;
  show_name_tildes(page_start);
  show_pick_prompt(prompt);
  pick_window.current = 1;
  ui_.messages.show_keyhelp(keyhelp);
  result.key = engine.menu_window(op::kChooseConfirmed, pick_window, title, items);
  // The window counts its items from 1 within the page: the third item of the page from 75 is
  // entry 77. After a key, or when nothing was chosen, index stays -1.
  if (result.key == 0 && pick_window.current > 0) result.index = page_start + pick_window.current - 1;
  engine.menu_window(op::kClose, pick_window, title, items);
  return result;
}

// A drive exists when selecting it makes it the current one.
void FileSelector::probe_drives() {
  if (drives_probed_) return;
  drives_probed_ = true;
  Dos& dos = ui_.platform.dos;
  const int16_t remembered = dos.current_drive();
  // Selecting the drive that is already current changes nothing, but the call returns the number
  // of drives, which bounds the probing.
  const int count = std::min<int>(dos.set_current_drive(remembered), kDriveCount);
  for (int16_t d = 0; d < count; ++d) {
    dos.set_current_drive(d);
    if (dos.current_drive() == d) drive_items[static_cast<size_t>(d) * 3 + 1] = static_cast<char>('A' + d);
  }
  // Probing moves the current drive, and choose_drive next places its bar by the current drive, so
  // it has to be put back.
  dos.set_current_drive(remembered);
}

bool FileSelector::choose_drive(const WindowDesc& menu) {
  probe_drives();
  WindowEngine& engine = ui_.windows;
  Dos& dos = ui_.platform.dos;
  // The item order is a mode of the engine that lasts beyond this call. Each return below switches
  // it back, since the pick list numbers its entries row by row.
  engine.menu_window(op::kItemsColumnByColumn);
  drive_window = window_at({.style = kDriveStyle,
                            .x = column_beside(menu),
                            .y = row_level_with(menu, menu.current),
                            .rows = kDriveRows,
                            .fill_attr = slot_mark(kDriveSlot)});
  if (engine.menu_window(op::kOpen, drive_window, drive_title_, drive_items) != 0) {
    engine.menu_window(op::kItemsRowByRow);
    return false;
  }
  drive_window.current = static_cast<int16_t>(dos.current_drive() + 1);
  help_.set_help_context(help_page::kDataPath);
  help_.set_help_leaf(help_leaf::kDriveWindow);
  ui_.messages.show_keyhelp(kSubMenuKeys);
  // PgUp, PgDn and the like choose nothing here: the bar stays where it was.
  int16_t current = drive_window.current;
  while (engine.menu_window(op::kChoose, drive_window, drive_title_, drive_items) != 0)
    drive_window.current = current;
  current = drive_window.current;
  engine.menu_window(op::kClose, drive_window, drive_title_, drive_items);
  engine.menu_window(op::kItemsRowByRow);
  // Items count from 1 and drives from 0, so item 3 selects drive 2, C. Zero or less means that no
  // drive was chosen.
  if (current <= 0) return false;
  dos.set_current_drive(static_cast<int16_t>(current - 1));
  return true;
}

// Beside the setUp menu, on the Data path item's line: the path in the Background
// colours reversed, over a row of dots to column 78. A path too long shows its end.
void FileSelector::show_work_path(const WindowDesc& menu) {
  const int first = menu.x + menu.width + 3;
  const int row = ui_.windows.item_row(menu, 1);
  const uint8_t attr = swap_nibbles(ui_.windows.colours.slot(kBackgroundSlot));
  const int room = kPathLastColumn - first + 1;
  // This must come before the conversion to size_t, which would turn a negative room into a huge
  // one.
  if (room <= 0) return;
  const std::string shown = path_end(work_path, static_cast<size_t>(room));
  for (int x = first; x <= kPathLastColumn; ++x) {
    const size_t i = static_cast<size_t>(x - first);
    ui_.screen.put_cell(x, row, attr, i < shown.size() ? static_cast<uint8_t>(shown[i]) : kPathFiller);
  }
}

bool FileSelector::enter_directory(std::string_view path) {
  Dos& dos = ui_.platform.dos;
  if (path.empty()) return false;
  if (has_drive(path)) {
    const int16_t drive = drive_of(path);
    // The call's result is a drive count, not success, so the current drive is asked for
    // afterwards. DOS keeps a current directory for each drive, which is why drive and directory
    // are both set.
    dos.set_current_drive(drive);
    if (dos.current_drive() != drive) return false;
  }
  return dos.set_current_directory(path) == DosError::none;
}

// The table of the walk: "accept path", then the subdirectories, "." and ".." labelled
// by their places (a name sorting before "." moves the labels with it).
bool FileSelector::read_walk_directory() {
  // "accept path" is put in first and the scan starts behind it, so it stays entry 0, the index
  // select_data_path tests for.
  entries.assign(1, kAcceptPath);
  const ScanResult scan = scan_directory("*.*", true, 1);
  if (scan.error != DosError::none) return false;
  // A root directory has no "." or ".." entries, so no label is set there. The labels keep their
  // leading dots because step_into tells them apart by those.
  if (entries.size() > 1 && entries[1].starts_with('.')) entries[1] = kRootLabel;
  if (entries.size() > 2 && entries[2].starts_with('.')) entries[2] = kParentLabel;
  report_overflow(scan);
  return true;
}

void FileSelector::step_into(const std::string& entry) {
  // Both labels start with a dot, so ".." has to be tested before the single one.
  if (!entry.starts_with('.')) {
    work_path = join_dos_path(work_path, entry);
  } else if (entry.starts_with("..")) {
    work_path = dos_folder_of(work_path);
  } else {
    // Keeps the drive and its backslash: "C:\A\B" becomes "C:\".
    work_path.resize(std::min<size_t>(work_path.size(), 3));
  }
}

void FileSelector::report_overflow(const ScanResult& scan) {
  if (scan.overflow) ui_.messages.show_message(kOverflow);
}

void FileSelector::report_unreadable(std::string_view path) {
  ui_.messages.show_message(line_with_path(" Unable to read the directory ", path, " ~"));
}

// A directory that is gone (another program deleted it) is said so and the walk goes on
// in the nearest one above it that is left; one that cannot be listed is reported and
// the walk stays in the one it came from. So work_path always names the directory shown.
bool FileSelector::select_data_path(const WindowDesc& menu) {
  if (!choose_drive(menu)) return false;
  // The walk begins in the directory DOS holds as current on the chosen drive, not necessarily its
  // root.
  work_path = ui_.platform.dos.current_directory();
  std::string previous;
  int page_start = 0;
  for (;;) {
    show_work_path(menu);
    if (!enter_directory(work_path)) {
      // enter_nearest_folder shortens work_path in place, so the lost path is copied for the
      // message first.
      const std::string gone = work_path;
      if (!has_drive(work_path) || !enter_nearest_folder(ui_.platform.dos, work_path)) {
        report_unreadable(gone);
        return false;
      }
      ui_.messages.show_message(folder_gone_message(gone, work_path));
      page_start = 0;
      continue;
    }
    if (!read_walk_directory()) {
      report_unreadable(work_path);
      // An empty previous means the first directory already failed; an equal one means that going
      // back failed too. Without this test the loop would report the same directory forever.
      if (previous.empty() || previous == work_path) return false;
      work_path = previous;
      page_start = 0;
      continue;
    }
    // The directory is read again on every turn and may have shrunk since PgDn was pressed, which
    // could leave page_start past the end.
    if (page_start >= static_cast<int>(entries.size())) page_start = 0;
    help_.set_help_context(help_page::kDataPath);
    help_.set_help_leaf(help_leaf::kDirectoryWalk);
    const Pick chosen = pick(page_start, kWalkRow, cp437("╡ Select the NEXT SUBDIRECTORY IN THE PATH ╞"),
                             kDirectoryWalkKeys);
    if (!chosen.shown) return false;
    if (chosen.key != 0) {  // PgUp and PgDn page as in the file list; Del does nothing
      page_start = next_page(page_start, chosen.key, static_cast<int>(entries.size()));
      continue;
    }
    if (chosen.index < 0) return false;
    if (chosen.index == 0) return true;
    page_start = 0;
    // Saved before step_into changes work_path, so that an unreadable directory can be left again.
    previous = work_path;
    step_into(entries[static_cast<size_t>(chosen.index)]);
    if (work_path.size() > kWorkPathMax) work_path.resize(kWorkPathMax);
  }
}

bool FileSelector::select_file() {
  if (!enter_directory(settings_.data_path)) {
    report_unreadable(settings_.data_path);
    return false;
  }
  const ScanResult scan = scan_directory("*.*", false, 0);
  if (scan.error != DosError::none) {
    report_unreadable(settings_.data_path);
    return false;
  }
  report_overflow(scan);
  // pick needs at least one entry. The file name in the settings stays as it was.
  if (scan.count == 0) return true;

  int page_start = 0;
  for (;;) {
    help_.set_help_context(help_page::kSelectFile);
    const Pick chosen = pick(page_start, kFileRow, cp437("╡ Select the desired FILE to View ╞"),
                             kFilePickKeys);
    if (!chosen.shown) return false;
    // The index is tested before the key, because key is 0 both for a chosen file and for leaving
    // without one; case 0 below is therefore only the latter.
    if (chosen.index >= 0) {
      settings_.file_name = entries[static_cast<size_t>(chosen.index)];
      return true;
    }
    switch (chosen.key) {
      case 0: return false;
      case op::kChosePgUp:
      case op::kChosePgDn:
        page_start = next_page(page_start, chosen.key, scan.count);
        break;
      case op::kChoseDel:
        files_.close_file();
        settings_.file_name.clear();
        return true;
      // Other keys choose nothing, and the loop opens the same page again.
      default: break;
    }
  }
}

}  // namespace bl
