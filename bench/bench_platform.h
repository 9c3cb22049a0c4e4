#pragma once
// The program's records on real files in one host directory (drive C:), with the
// in-memory screen and scripted keys of the test doubles: what the search and view
// benchmarks drive.
#include <memory>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/host/posix_dos.h"
#include "platform/platform.h"
#include "display/help_context.h"
#include "screen/ui.h"
#include "options/settings.h"
#include "viewer/viewer.h"

namespace bl::bench {

struct BenchProgram {
  explicit BenchProgram(const std::string& host_dir) {
    PosixDosConfig config;
    config.drives['C'] = host_dir;
    config.read_drive_variable = false;
    config.start_directory = host_dir;
    config.use_process_environment = false;
    dos = make_posix_dos(config);
    platform = std::make_unique<Platform>(Platform{console, keyboard, mouse, *dos, clock, speaker});
    ui = std::make_unique<Ui>(*platform);
    viewer = std::make_unique<Viewer>(*ui, settings, file, window, help);
  }
  // Opens C:\name as the current file, as open_file does.
  bool open(const std::string& name) {
    // A read-only benchmark file: nothing is pending, so closing cannot fail.
    if (file.handle > 0) (void)dos->close(file.handle);
    const auto r = dos->open("C:\\" + name, OpenMode::read_write);
    if (!r.ok()) return false;
    file.handle = r.value;
    file.file_size = dos->seek(file.handle, 0, SeekFrom::end).value;
    file.page_offset = 0;
    file.loaded_offset = kNoPage;
    file.last_found = kNoPage;
    file.found_count = 0;
    return true;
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
  CurrentFile file;
  PageWindow window;
  HelpContext help;
  std::unique_ptr<Viewer> viewer;
};

}  // namespace bl::bench
