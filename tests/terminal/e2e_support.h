#pragma once
// What the end-to-end tests share: a working folder of their own and the program's start.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pty_harness.h"

namespace bl::test {

// A temporary folder made the working directory while it lives, so that the program
// starts in it (and finds no option file there); removed with what was put in it. Its
// name is prefix and six random characters: a prefix of two letters makes it an 8.3 name,
// which the program shows as it is rather than under an alias.
struct E2eFolder {
  explicit E2eFolder(const std::string& prefix = "bl-e2e-") {
    std::string templ = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path = templ;
    old = std::filesystem::current_path();
    std::filesystem::current_path(path);
  }
  ~E2eFolder() {
    std::error_code ec;
    std::filesystem::current_path(old, ec);
    std::filesystem::remove_all(path, ec);
  }
  E2eFolder(const E2eFolder&) = delete;
  E2eFolder& operator=(const E2eFolder&) = delete;

  // name may hold folders ("x/a.txt"); they are made.
  void add_file(const std::string& name, const std::string& data) const {
    std::filesystem::create_directories((path / name).parent_path());
    std::ofstream(path / name, std::ios::binary) << data;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path path, old;
};

// Starts argv on a fresh terminal, gets past the notice of a missing help file (there may
// be none beside the program under test), then waits until ready shows and the screen
// settles. False when the program did not start or ready never showed.
inline bool start_program(PtyHarness& pty, const std::vector<std::string>& argv, std::string_view ready,
                          const PtyHarness::Options& options = {}) {
  if (!pty.start(argv, options)) return false;
  constexpr std::string_view kNoHelp = "Help WILL NOT be available";
  // Whichever shows first: the notice waits for a key; without it the program is up.
  for (int i = 0; i < 250; ++i) {
    const std::string screen = pty.screen_text();
    if (screen.find(kNoHelp) != std::string::npos) {
      pty.send(" ");
      break;
    }
    if (screen.find(ready) != std::string::npos) break;
    pty.pump(20);
  }
  pty.wait_quiet();
  // The ready text may stand behind the notice, drawn before it.
  if (pty.screen_text().find(kNoHelp) != std::string::npos) pty.send(" ");
  const bool up = pty.wait_for_text(ready);
  pty.wait_quiet();
  return up;
}

}  // namespace bl::test
