/*
 * Splits the command line at the first argument that locate_host_path does not find: host paths
 * stand before it, option text begins with it. check_command_line makes the same split but only
 * classifies that argument, as a flag, a missing path or a normal run.
 */
#include "shell/start_arguments.h"

#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "options/option_language.h"

namespace bl {

StartArguments read_start_arguments(Dos& dos, int argc, const char* const* argv) {
  StartArguments out;
  int first = 1;
  for (; first < argc && argv[first] != nullptr; ++first) {
    std::optional<DosLocation> at = dos.locate_host_path(argv[first]);
    if (!at) break;
    out.host_paths.push_back(std::move(*at));
  }
  // The name is only noted here; it still goes into option_text below.
  if (first < argc && argv[first] != nullptr && argv[first][0] != '/')
    out.unknown_name = cp437(argv[first]);

  // Typed in the terminal's UTF-8, read as the program's code page (é is 82h), as keys are.
  std::vector<std::string> converted{std::string()};
  for (int i = first; i < argc && argv[i] != nullptr; ++i) converted.push_back(cp437(argv[i]));
  // Pointers are taken once converted is complete, since a push_back can move its strings and
  // leave earlier pointers dangling.
  std::vector<const char*> options;
  for (const std::string& a : converted) options.push_back(a.c_str());
  out.option_text = join_arguments(static_cast<int>(options.size()), options.data());
  return out;
}

bool plainly_host_path(Dos& dos, std::string_view a) {
  for (std::string_view start : {"./", "../", "~/"})
    if (a.substr(0, start.size()) == start) return true;
  if (a.empty()) return false;
  if (a[0] != '/') return a.find('/') != std::string_view::npos;
  // For "/tmp/x" slash is 4, and "/tmp" must be an existing folder, which has an empty name.
  const size_t slash = a.find('/', 1);
  if (slash == std::string_view::npos || slash == 1) return false;
  const std::optional<DosLocation> root_folder = dos.locate_host_path(a.substr(0, slash));
  return root_folder && root_folder->name.empty();
}

CommandLine check_command_line(Dos& dos, int argc, const char* const* argv) {
  const auto flag = [](std::string_view a) -> std::optional<StartAction> {
    if (a == "-h" || a == "--help") return StartAction::help;
    if (a == "--version") return StartAction::version;
    return std::nullopt;
  };
  // Tested before the path scan, so it counts only as the first argument; the other flags may
  // follow host paths.
  if (argc >= 2 && std::string_view(argv[1]) == "--list") return {StartAction::list, argv[1]};
  int first = 1;
  while (first < argc && argv[first] != nullptr && dos.locate_host_path(argv[first])) ++first;
  if (first >= argc || argv[first] == nullptr) return {};
  const std::string_view a = argv[first];
  if (const std::optional<StartAction> known = flag(a)) return {*known, std::string(a)};
  if (!a.empty() && a[0] == '-') return {StartAction::unknown_flag, std::string(a)};
  if (plainly_host_path(dos, a)) return {StartAction::missing_path, std::string(a)};
  // A bare unknown name such as "notes" also runs; read_start_arguments puts it in unknown_name.
  return {};
}

}  // namespace bl
