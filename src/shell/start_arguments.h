#pragma once
#include <string>
#include <vector>

#include "platform/dos.h"

namespace bl {

// The command line as a user of the host writes it: leading arguments that name existing
// host files or directories ("bytelore notes.txt", "bytelore /var/log"), then option text.
struct StartArguments {
  std::vector<DosLocation> host_paths;  // in the order given
  // The first argument behind them when it names nothing and does not begin with "/":
  // a file name the user meant, reported instead of being skipped as stray option text.
  std::string unknown_name;
  // The arguments from the first one that is not a host path on, joined as options are,
  // in code page 437.
  std::string option_text;
};

StartArguments read_start_arguments(Dos& dos, int argc, const char* const* argv);

}  // namespace bl
