#pragma once
// What the end-to-end tests share: a working folder of their own and the program's start.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_keys.h"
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

// Puts the built program and its help file into folder, as hard links where the file
// system allows, else as copies; returns the program's path there. Throws, naming the
// file, when one cannot be put there.
inline std::string place_program(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const fs::path built = BYTELORE_BUILT_PATH;
  fs::create_directories(folder);
  for (const fs::path& from : {built, built.parent_path() / "BYTELORE.HLP"}) {
    std::error_code linked;
    fs::create_hard_link(from, folder / from.filename(), linked);
    if (linked) fs::copy_file(from, folder / from.filename());
  }
  return (folder / built.filename()).string();
}

// The program under test: the built program with its help file in a folder of this test
// process's own. What the program writes beside itself (the option file of "save
// Options", the listing file) stays there and goes with the process: no test leaves a
// file beside the built program that would change later runs.
inline const std::string& program_copy() {
  static const std::string path = place_program(std::filesystem::path(process_folder()) / "program");
  return path;
}
#define BYTELORE_PATH (::bl::test::program_copy())

// Starts argv on a fresh terminal, then waits until ready shows and the screen settles;
// a program put somewhere without its help file first shows a notice of the missing
// file, which is answered. False when the program did not start or ready never showed.
inline bool start_program(PtyHarness& pty, const std::vector<std::string>& argv, std::string_view ready,
                          const PtyHarness::Options& options = {}) {
  if (!pty.start(argv, options)) return false;
  constexpr std::string_view kNoHelp = "Help WILL NOT be available";
  auto shows = [&pty](std::string_view text) { return pty.screen_text().find(text) != std::string::npos; };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!shows(ready) && !shows(kNoHelp) && std::chrono::steady_clock::now() < deadline) pty.pump(20);
  pty.wait_quiet();  // the notice comes in the same screen as the file's name, if at all
  if (shows(kNoHelp)) pty.send(" ");
  const bool up = pty.wait_for_text(ready, 20000);
  pty.wait_quiet();
  return up && !shows(kNoHelp);
}

}  // namespace bl::test
