#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace bl {

// Finds the program's companion files (option file, help file, the program file itself)
// in the start directory, along PATH and in the program's own directory.
class ProgramFiles {
 public:
  explicit ProgramFiles(Dos& dos) : dos_(dos) {}

  // The 1-based position in search_list of the entry where a file matching name was
  // found, or 0. found_path then holds that entry joined with the file's name, or name.
  int16_t find_program_file(std::string_view name);

  // The directories looked in, each followed by ';'; built on the first search and kept
  // for the run, so later directory changes do not move the companion files.
  std::string search_list;
  bool search_list_built = false;
  std::string found_path;

 private:
  void build_search_list();

  Dos& dos_;
};

}  // namespace bl
