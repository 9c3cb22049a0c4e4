#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/program.h"
#include "support/test_platform.h"

namespace bl::test {

// The whole program on the test platform with real files (C:\ is a temporary directory
// without a help file, so start-up first shows the help file's message, which the first
// scripted key answers). The run ends when the program quits or, as soon as it waits
// with an empty key script, when the script is exhausted.
struct Scenario {
  explicit Scenario(std::vector<std::pair<std::string, std::string>> env = {})
      : tp(TestPlatform::with_files(std::move(env))) {
    tp->keyboard.idle_limit_ms = 0;
    tp->keyboard.push_char(' ');
  }

  // True when the program returned (then status holds its result).
  bool run(const std::vector<std::string>& args = {"/G0"}) {
    program = std::make_unique<Program>(tp->platform());
    try {
      status = program->run(args);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  // A help file beside the program: pages 0, 1 and 2 (the main menu's), each behind a
  // form-feed line.
  void add_help_file() {
    tp->dir->write("BYTELORE.HLP",
                   "\f\r\n0Index\r\nindex text\r\n"
                   "\f\r\n1Files\r\nfile text\r\n"
                   "\f\r\n2Main menu\r\nTHE MAIN MENU BAR HELP\r\n"
                   "\f\r\n");
  }

  void keys(const std::string& text) { tp->keyboard.push_text(text); }
  void key(int scan) { tp->keyboard.push_scan(scan); }

  const VideoMemory& video() const { return program->ui().video; }
  std::string row(int y, int from = 1, int to = 80) const { return row_glyphs(video(), y, from, to); }
  std::string screen() const { return screen_dump(video()); }
  uint8_t attr(int x, int y) const { return video().at(x, y).attr; }

  std::unique_ptr<TestPlatform> tp;
  std::unique_ptr<Program> program;
  int status = -1;
};

// Repeats a glyph n times (readable expected rows).
inline std::string glyphs(const std::string& g, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += g;
  return s;
}

}  // namespace bl::test
