#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "options/settings.h"
#include "document/current_file.h"
#include "document/page_window.h"
#include "document/screen_background.h"

namespace bl {

struct Ui;

// Opening and closing the current file, and the file information panel under the menu bar.
class FileOperations {
 public:
  FileOperations(Ui& ui, Settings& settings, CurrentFile& file, PageWindow& page_window,
                 ScreenBackground& background);

  void close_file();
  // Opens the settings' file_name inside data_path for reading and writing (read-only when
  // it may only be read) and resets everything that belonged to the previous file. A file
  // that cannot be opened is reported, and no file is open afterwards.
  void open_file();
  // Copies the file to its backup name, says how that went, and opens the same file again.
  void make_backup();
  // A save that put a new file in place of path (a rename over it) leaves the open handle
  // on the file it replaced: when the open file is that one (by identity, whatever name
  // it was opened under; by name where there are no identities), it is opened again
  // under its own path, so that what is shown and written is the new file.
  void reopen_if_replaced(std::string_view path, std::optional<FileId> replaced);

  // Called after each file opened, for what belongs to the file outside it (the search).
  std::function<void()> on_opened;
  // Rows 4-8: the data path, and with a file open its name, size, date and time.
  void show_file_info();

 private:
  // What opens the open file again, whatever the settings name by then (copies: closing
  // clears the file's own).
  struct OpenedAs {
    std::string path, name, host_name;
  };
  OpenedAs opened_as() const;
  void reopen(const OpenedAs& file);
  // Opens path as name; a failure is reported and leaves no file open.
  void open_at(const std::string& path, const std::string& name, const std::string& host_name);

  Ui& ui_;
  Settings& settings_;
  CurrentFile& file_;
  PageWindow& page_window_;
  ScreenBackground& background_;
};

// The start of the message for a name that cannot be opened; the name follows.
inline constexpr std::string_view kInvalidFileName = " Invalid File Name! - ";

// Writes the path into the page window's 73-character title behind "┤ FILE═►" and erases
// what an earlier, longer path left behind. A path too long for the title shows its end.
// A host name (of an alias) follows the path in a box of its own: "├─┤ name ├". The last
// `reserve` characters stay "─" for what the page draws there (the full offset).
void rewrite_page_title(std::string& title, std::string_view path, std::string_view host_name = {},
                        size_t reserve = 0);

}  // namespace bl
