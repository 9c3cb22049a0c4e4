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

// What the command line asks for before the screen is taken. Flags are the host's
// ("-h", "--help", "--version", "--list"); an argument where the option text would start
// that begins with "-" is a flag the program does not know; one that is plainly a host
// path naming nothing is an error, not option text.
enum class StartAction { run, help, version, list, unknown_flag, missing_path };
struct CommandLine {
  StartAction action = StartAction::run;
  std::string argument;  // the flag or path at fault, as given
};
CommandLine check_command_line(Dos& dos, int argc, const char* const* argv);

// "./x", "../x", "~/x", "sub/x", or "/" and an existing root folder and "/" ("/tmp/x",
// "/home/me/x"): no option of the option language looks like that. "/G0", "/DC:\X" and
// "/Sfoo" do not.
bool plainly_host_path(Dos& dos, std::string_view argument);

}  // namespace bl
