#pragma once
// The program's records on real files in one host directory (drive C:), with the
// in-memory screen and scripted keys of the test doubles: what the search and view
// benchmarks drive.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/host/posix_dos.h"
#include "platform/host/posix_state_files.h"
#include "platform/platform.h"
#include "display/help_context.h"
#include "screen/ui.h"
#include "options/settings.h"
#include "viewer/viewer.h"

namespace bl::bench {

struct BenchProgram {
  explicit BenchProgram(const std::string& host_dir) : dos(make_dos(host_dir)) {
    platform = std::make_unique<Platform>(Platform{console, keyboard, mouse, *dos, clock, speaker});
    ui = std::make_unique<Ui>(*platform);
    viewer = std::make_unique<Viewer>(*ui, settings, file, window, help);
    use_journal(host_dir);
  }
  // Changes are journalled as in the program, with the state folder beside the files.
  void use_journal(const std::string& host_dir) {
    const std::string folder = host_dir + "/state";
    std::filesystem::create_directories(folder);
    state = make_posix_state_files(folder);
    JournalSetup setup;
    setup.state = state.get();
    setup.limits.undo_limit = undo_limit(std::nullopt, state->free_bytes());
    setup.confirm_without_undo = [] { return true; };
    file.set_journal_setup(setup);
  }
  // Opens C:\name as the current file, as open_file does.
  bool open(const std::string& name) {
    if (file.open("C:\\" + name, name) != DosError::none) return false;
    viewer->search = SearchState{};
    return true;
  }

  static std::unique_ptr<Dos> make_dos(const std::string& host_dir) {
    PosixDosConfig config;
    config.drives['C'] = host_dir;
    config.read_drive_variable = false;
    config.start_directory = host_dir;
    config.use_process_environment = false;
    return make_posix_dos(config);
  }

  FakeConsole console;
  FakeClock clock;
  ScriptedKeyboard keyboard{clock};
  ScriptedMouse mouse;
  CountingSpeaker speaker;
  std::unique_ptr<Dos> dos;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<Ui> ui;
  Settings settings;
  std::unique_ptr<StateFiles> state;
  CurrentFile file{*dos};
  PageWindow window;
  HelpContext help;
  std::unique_ptr<Viewer> viewer;
};

}  // namespace bl::bench
