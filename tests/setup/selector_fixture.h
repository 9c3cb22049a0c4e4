#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/help_context.h"
#include "setup/file_selector.h"
#include "support/file_operations_parts.h"

namespace bl::test {

inline constexpr int kEnter = 0x0D, kEsc = 0x1B;

// The file selector on real files in a temporary C:\, beside a setUp menu placed as the
// program places it. The screen is kept at every key wait, and message boxes are
// recorded as they appear.
struct SelectorTest : ::testing::Test, FileOperationsParts {
  HelpContext help;
  FileSelector selector{ui, settings, file, files, help};
  WindowDesc menu;
  std::vector<VideoMemory> waits;      // the screen at each key wait
  std::vector<std::string> messages;   // the lines of each message box, joined by '~'
  int reads_seen = -1;

  SelectorTest() {
    tp->keyboard.on_poll = [this] { watch(); };
    menu = window_at({.style = 13, .x = 3, .y = 3, .rows = 7});
    menu.width = 14;
    menu.frame = 1;
    menu.current = 1;
  }

  void watch() {
    if (tp->keyboard.reads == reads_seen) return;
    reads_seen = tp->keyboard.reads;
    waits.push_back(ui.video);
    const WindowDesc& m = ui.messages.message_window;
    if (!m.is_open()) return;
    messages.push_back(window_lines(ui.video, m));
  }

  void keys(std::initializer_list<int> keys) {
    for (int k : keys) k < 0 ? tp->keyboard.push_scan(-k) : tp->keyboard.push_char(k);
  }
  void make_files(const std::string& dir, int n) {
    for (int i = 0; i < n; ++i) {
      char name[24];
      std::snprintf(name, sizeof name, "/F%04d.TXT", i);
      tp->dir->write(dir + name, "x");
    }
  }
  // The name shown in pick-list item n (1-based) of a screen: 12 characters.
  static std::string item(const VideoMemory& v, const WindowDesc& w, int n) {
    const int per_row = 5;
    const int x = w.x + 1 + ((n - 1) % per_row) * 15 + 1;
    const int y = w.y + 1 + (n - 1) / per_row;
    std::string s = row_text(v, y, x, x + 11);
    trim_right(s);
    return s;
  }
  const VideoMemory& last_wait() const { return waits.back(); }
};

}  // namespace bl::test
