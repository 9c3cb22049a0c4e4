#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/fake/no_files_dos.h"
#include "platform/platform.h"
#include "platform/video_memory.h"
#include "display/window_desc.h"

namespace bl::test {

// A fresh temporary directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file (creating directories) and returns its host path.
  std::filesystem::path write(const std::string& relative, const std::string& contents) const;
  std::string read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// The test platform: in-memory 80 x 25 screen, scripted keys, fake clock and date
// (2026-12-20 09:05:07), counted beeps, a scripted mouse (absent unless told), and
// either no files at all or real files in a temporary directory that is drive C:.
struct TestPlatform {
  // Without files: every file operation fails.
  TestPlatform();
  // With files: C:\ is a fresh temporary directory, the program starts there and is
  // C:\BYTELORE.EXE; env holds the environment the program sees (BLOR, PATH, ...).
  static std::unique_ptr<TestPlatform> with_files(
      std::vector<std::pair<std::string, std::string>> env = {});

  FakeConsole console;
  FakeClock clock;
  ScriptedKeyboard keyboard{clock};
  ScriptedMouse mouse;
  CountingSpeaker speaker;
  NoFilesDos no_files;
  std::unique_ptr<TempDir> dir;   // set with files
  std::unique_ptr<Dos> files;     // set with files
  std::unique_ptr<TempDir> state_dir;       // set with files: the state folder
  std::unique_ptr<StateFiles> state_files;  // over state_dir
  Dos& dos() { return files ? *files : no_files; }
  Platform& platform() { return *platform_; }

 private:
  std::unique_ptr<Platform> platform_;
};

// Screen read-back helpers.
std::string row_text(const VideoMemory& video, int row, int from = 1, int to = 80);
// The row's characters as UTF-8 glyphs, for readable failure messages.
std::string row_glyphs(const VideoMemory& video, int row, int from = 1, int to = 80);
uint8_t attr_at(const VideoMemory& video, int x, int y);
// The lines inside a window's frame, trailing blanks removed, each followed by '~'.
std::string window_lines(const VideoMemory& video, const WindowDesc& w);
std::string screen_dump(const VideoMemory& video);

}  // namespace bl::test
