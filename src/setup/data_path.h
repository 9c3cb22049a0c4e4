#pragma once
#include <string_view>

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

 private:
  Ui& ui_;
  Settings& settings_;
  FileOperations& files_;
};

}  // namespace bl
