// The program entry on the host: the terminal is the PC's screen and keyboard, the host
// file system is DOS. "-h", "--help", "--version" and "--list FILE ...", an unknown flag
// and a path that names nothing are answered without taking the screen; any other
// argument list is host paths and option text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/end_request.h"
#include "platform/host/posix_dos.h"
#include "platform/host/process_signals.h"
#include "platform/host/posix_state_files.h"
#include "platform/host/terminal.h"
#include "print/list_command.h"
#include "shell/program.h"
#include "shell/start_arguments.h"

namespace {

constexpr const char* kUsage =
    "Usage: bytelore [FILE | FOLDER ...] [/OPTIONS ...]\n"
    "       bytelore --list [--utf8] [/XY] FILE [FIRST [LAST]]\n"
    "       bytelore -h | --help | --version\n"
    "\n"
    "A full-screen hex viewer and patcher for the terminal. Open a file by its path\n"
    "or with /F:\n"
    "  bytelore notes.txt             the file; its directory becomes the data path\n"
    "  bytelore /var/log              the directory becomes the data path\n"
    "  bytelore /Fdata.bin            the file DATA.BIN in the current directory\n"
    "  bytelore /DC:\\HOME\\ME /Fa.txt  first change the data path, then open A.TXT\n"
    "Leading arguments that name existing files or folders are host paths; the rest\n"
    "is option text. A path that names nothing is an error (exit status 1).\n"
    "\n"
    "Options (letters in either case; later ones win; BLOR is read before the\n"
    "command line):\n"
    "  /Fname      open the file name (DOS or host name) in the data path\n"
    "  /Dpath      data path (a DOS path such as C:\\HOME\\ME); /D* the start folder\n"
    "  /Gn         logo animation delay in ms (/G* 25, /G0 off, negative: no logo)\n"
    "  /Stext      search string (20 characters)    /Rtext   replace string (20)\n"
    "  /HY /HN     search string in hexadecimal     /VY /VN  case sensitive search\n"
    "  /XY /XN     offsets on the page in hexadecimal, or in decimal\n"
    "  /Ldn        colour n (0-255) for menu type d (0-7)\n"
    "  /MM /MC /MV monitor: monochrome, CGA, EGA or better\n"
    "  /MXn /MYn   mouse mickeys per 8 pixels       /MLn     left button (1 or 2)\n"
    "  /M1n /M2n /M4n  key codes of the mouse buttons\n"
    "  /Tn         print output: 0-2 LPT1-3, 3-6 COM1-4, 7 file BYTELORE.PRN\n"
    "  /CCY /CCN   print control characters         /CStext /CEtext  printer codes\n"
    "Numbers typed in fields (go-to, block length, size, print range) and FIRST and\n"
    "LAST are decimal, or hexadecimal written 0x1000 or 1000h.\n"
    "\n"
    "Environment:\n"
    "  BLOR               options read before the command line\n"
    "  BYTELORE_DRIVES    more drive letters, e.g. D=/home/me;E=/mnt/usb (C: is /)\n"
    "  BYTELORE_MOUSE=0   no mouse\n"
    "  BYTELORE_LPT1..3, BYTELORE_COM1..4  host file or device for a port\n"
    "  NO_COLOR           monochrome screen\n"
    "  BYTELORE_UNDO_LIMIT  MiB of undo (Alt+Backspace), in $XDG_STATE_HOME/bytelore\n"
    "\n"
    "--list writes the hexadecimal listing of the host file FILE to standard\n"
    "output, as Print writes it to the listing file (option file and BLOR applied),\n"
    "from FIRST (rounded down to a multiple of 16) up to the line holding LAST-1;\n"
    "by default the whole file. --utf8 writes the characters as the screen shows\n"
    "them, in UTF-8 with LF line ends and no form feed, for grep, less and diff;\n"
    "/XY writes the offsets in hexadecimal. Without --utf8 a file or pipe gets the\n"
    "bytes as they are, and a terminal shows control characters as glyphs. Exit\n"
    "status 1, with a message, when FILE is a folder, cannot be read, or the output\n"
    "cannot be written.\n"
    "\n"
    "The option file BYTELORE.cfg and the help file BYTELORE.HLP are looked for in\n"
    "the current directory, along PATH and beside the executable. A terminal of\n"
    "80 x 24 or larger shows the screen. Exit status 0; 1 for a file or terminal\n"
    "that cannot be used; 2 for an unknown flag (see man bytelore).\n";

// Said on standard error for a flag the program does not know.
constexpr const char* kShortUsage =
    "bytelore: usage: bytelore [FILE | FOLDER ...] [/OPTIONS ...]\n"
    "bytelore:        bytelore --list [--utf8] [/XY] FILE [FIRST [LAST]]\n"
    "bytelore: 'bytelore --help' lists the options\n";

// Text for standard output; a write that fails (a full disk, a closed pipe) is said and
// ends the program with status 1, never passed over as done.
int print_text(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "bytelore: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

// The DOS view starts in the file's folder, so the listing names the file as the program
// does once it has opened it there.
int list_file(int argc, char** argv) {
  std::string error;
  const auto request = bl::parse_list_arguments({argv + 2, argv + argc}, error);
  if (!request) {
    std::fprintf(stderr, "bytelore: %s\n", error.c_str());
    return 2;
  }
  const std::filesystem::path host(request->file);
  bl::PosixDosConfig config;
  config.start_directory = host.has_parent_path() ? host.parent_path().string() : ".";
  std::unique_ptr<bl::Dos> dos = bl::make_posix_dos(config);
  bl::PosixClock clock;
  return bl::run_list_command(*dos, clock, host.filename().string(), *request, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  bl::ignore_file_size_signal();
  std::unique_ptr<bl::Dos> dos = bl::make_posix_dos(bl::PosixDosConfig{});
  const bl::CommandLine line = bl::check_command_line(*dos, argc, argv);
  switch (line.action) {
    case bl::StartAction::help: return print_text(kUsage);
    case bl::StartAction::version: return print_text("BYTELORE 1.10\n");
    case bl::StartAction::list: return list_file(argc, argv);
    case bl::StartAction::unknown_flag:
      std::fprintf(stderr, "bytelore: unknown option '%s'\n%s", line.argument.c_str(), kShortUsage);
      return 2;
    case bl::StartAction::missing_path:
      std::fprintf(stderr, "bytelore: %s: %s\n", line.argument.c_str(), std::strerror(ENOENT));
      return 1;
    case bl::StartAction::run: break;
  }

  std::string why_not;
  std::unique_ptr<bl::TerminalBackEnd> terminal = bl::open_terminal(why_not);
  if (!terminal) {
    std::fprintf(stderr, "bytelore: %s\n", why_not.c_str());
    return 1;
  }
  bl::PosixClock clock;
  std::unique_ptr<bl::StateFiles> state = bl::make_posix_state_files();
  bl::Platform platform{terminal->console(), terminal->keyboard(), terminal->mouse(), *dos, clock,
                        terminal->speaker(), state.get()};
  int status = 0;
  int end_signal = 0;
  std::string last_word;
  {
    bl::Program program(platform);
    status = program.run(argc, argv);
    end_signal = program.end_signal();
    last_word = program.last_word();
  }
  terminal->restore();
  if (!last_word.empty()) std::fprintf(stderr, "bytelore: %s\n", last_word.c_str());
  // A signal noted during the quit ends the process as well: its status tells so.
  if (end_signal == 0) end_signal = bl::EndRequest::signal();
  if (end_signal != 0) bl::end_by_signal(end_signal);
  return status;
}
