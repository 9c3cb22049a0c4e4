#pragma once
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "options/settings.h"

namespace bl {

class FileOperations;
struct Ui;

// The data path: the directory the file selector and the current file live in.
class DataPath {
 public:
  DataPath(Ui& ui, Settings& settings, FileOperations& files);

  // Makes path the current drive and directory and refreshes data_path from what DOS
  // then reports, so data_path always names an existing, current directory. A path that
  // cannot be made current (or is longer than a DOS path can be) is reported.
  void change_data_path(std::string_view path);
  // When another program deleted the data path's folder, the nearest folder above it
  // that is left becomes the data path, and the user is told. The current directory
  // stays as it is otherwise.
  void keep_existing();

 private:
  Ui& ui_;
  Settings& settings_;
  FileOperations& files_;
};

// Makes the nearest folder of path that exists (path itself, else its parent, and so on
// up to the root of its drive) the current one of that drive and sets path to it; false
// when not even the root can be entered.
[[nodiscard]] bool enter_nearest_folder(Dos& dos, std::string& path);
// The message that a folder is gone and which one stands for it now.
std::string folder_gone_message(std::string_view gone, std::string_view now);

}  // namespace bl
