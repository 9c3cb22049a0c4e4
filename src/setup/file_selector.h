#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "display/window_desc.h"
#include "options/settings.h"

namespace bl {

struct Ui;
struct CurrentFile;
struct HelpContext;
class FileOperations;

// Picking by sight: the drive window and the directory walk of "Data path", the file
// list of "select File". Both show a sorted table of directory entries a page at a time
// in a five-column pick list.
class FileSelector {
 public:
  FileSelector(Ui& ui, Settings& settings, CurrentFile& file, FileOperations& files, HelpContext& help);

  // The drive window, then the directory walk, both beside the setUp menu `menu` (open,
  // with the bar on Data path). True when the user accepted a path: it is in work_path.
  bool select_data_path(const WindowDesc& menu);

  // The file list of data_path. True when a file was chosen (its name is then the
  // current file name), when Del closed the current file, or when the directory holds
  // no file at all; false when the user left with Esc or the directory cannot be read.
  bool select_file();

  struct ScanResult {
    int count = 0;          // entries in the table
    bool overflow = false;  // the scan stopped at kMaxEntries
    DosError error = DosError::none;  // the directory could not be listed
  };
  // Fills the table from `first` on with the entries matching pattern, in ascending
  // byte order of their names and without duplicates; entries before `first` stay.
  [[nodiscard]] ScanResult scan_directory(std::string_view pattern, bool directories_only, int first);

  // One page of the table from page_start: " NAME" padded to 14 columns and "~" each.
  std::string build_page_items(int page_start) const;
  // "╡ PICK LIST - " + the current directory + " ╞", filled with "═" to 73, at most 74.
  std::string build_pick_title() const;
  // The prompt on the open pick-list window's bottom border, ending at its right edge.
  void show_pick_prompt(std::string_view prompt);
  void show_name_tildes(int page_start);

  std::vector<std::string> entries;  // the table, allocated once
  std::string work_path;             // the path the walk stands in
  std::string drive_items;           // existing drives' letters are upper case
  WindowDesc drive_window;
  WindowDesc pick_window;

  static constexpr int kMaxEntries = 2048;
  static constexpr int kPageSize = 75;
  static constexpr size_t kWorkPathMax = 119;

 private:
  struct Pick {
    bool shown = false;  // false: the window could not be opened
    int index = -1;      // the chosen entry, or -1
    int16_t key = 0;     // PgUp, PgDn, Del, a function key: what ended the choice
  };
  Pick pick(int page_start, int16_t row, std::string_view prompt, std::string_view keyhelp);
  void probe_drives();
  bool choose_drive(const WindowDesc& menu);
  void show_work_path(const WindowDesc& menu);
  [[nodiscard]] bool enter_directory(std::string_view path);
  [[nodiscard]] bool read_walk_directory();
  void step_into(const std::string& entry);
  void report_overflow(const ScanResult& scan);
  void report_unreadable(std::string_view path);

  Ui& ui_;
  Settings& settings_;
  CurrentFile& file_;
  FileOperations& files_;
  HelpContext& help_;
  bool drives_probed_ = false;
  const std::string drive_title_ = "DRIVE";
};

}  // namespace bl
