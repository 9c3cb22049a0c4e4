#include "shell/start_arguments.h"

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
  if (first < argc && argv[first] != nullptr && argv[first][0] != '/')
    out.unknown_name = cp437(argv[first]);

  // Typed in the terminal's UTF-8, read as the program's code page (é is 82h), as keys are.
  std::vector<std::string> converted{std::string()};
  for (int i = first; i < argc && argv[i] != nullptr; ++i) converted.push_back(cp437(argv[i]));
  std::vector<const char*> options;
  for (const std::string& a : converted) options.push_back(a.c_str());
  out.option_text = join_arguments(static_cast<int>(options.size()), options.data());
  return out;
}

}  // namespace bl
