#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/fake/faulty_dos.h"
#include "display/help_context.h"
#include "screen/ui.h"
#include "screen/ui_fixture.h"
#include "screen/window_op.h"
#include "options/settings.h"
#include "support/test_platform.h"
#include "document/current_file.h"
#include "document/page_window.h"
#include "viewer/viewer.h"

namespace bl::test {

// The viewer on real files in a temporary C:\, with the page window's records as the
// program holds them. Message boxes are recorded as they appear.
struct ViewerTest : ::testing::Test {
  std::unique_ptr<TestPlatform> tp = TestPlatform::with_files();
  FaultyDos faulty{tp->dos()};  // passes every call on until a test makes one fail
  Platform platform{tp->console, tp->keyboard, tp->mouse, faulty, tp->clock, tp->speaker};
  Ui ui{platform};
  Settings settings;
  CurrentFile file{ui.platform.dos};
  PageWindow window;
  HelpContext help;
  Viewer viewer{ui, settings, file, window, help};
  std::vector<std::string> messages;  // the lines of each message box, joined by '~'
  VideoMemory last_wait;              // the screen as the last key wait saw it
  int message_reads_ = -1;  // keys read when the last message was recorded

  ViewerTest() {
    tp->keyboard.on_poll = [this] { watch(); };
    file.set_journal_setup(JournalSetup{tp->state_files.get(), {}, {}, {}});
  }

  void watch() {
    last_wait = ui.video;
    // Each message box takes one key, so a box seen after another key is a new one.
    const WindowDesc& m = ui.messages.message_window;
    if (!m.is_open() || tp->keyboard.reads == message_reads_) return;
    message_reads_ = tp->keyboard.reads;
    messages.push_back(window_lines(ui.video, m));
  }

  // Opens a file as open_file does: handle, path, size from a seek to the end, the page
  // at 0 and nothing loaded, no match, empty history.
  void open(const std::string& contents, const std::string& name = "DATA.BIN") {
    tp->dir->write(name, contents);
    reopen(name);
  }
  void reopen(const std::string& name = "DATA.BIN") {
    const std::string path = "C:\\" + name;
    ASSERT_EQ(file.open(path, name), DosError::none) << path;
    viewer.search = SearchState{};
  }
  // Opens the file again as one the user may not write.
  void make_read_only(const std::string& name = "DATA.BIN") {
    faulty.read_only_opens = true;
    reopen(name);
    ASSERT_TRUE(file.read_only());
  }
  std::filesystem::path host(const std::string& name = "DATA.BIN") const { return tp->dir->path() / name; }
  std::string contents(const std::string& name = "DATA.BIN") const { return tp->dir->read(name); }

  void open_page_window() { ui.windows.menu_window(window_op::kOpen, window.desc, window.title, window.items); }
  // Page line j (0..19) as its 74 characters.
  std::string line(int j) const { return row_text(ui.video, 4 + j, 3, 76); }
  std::string search_line() const { return row_text(ui.video, 24, 4, 77); }
  const KeyEvent& last_key() const { return ui.keys.last_key(); }

  ScriptedKeyboard& keys() { return tp->keyboard; }
  void type(const std::string& text) { keys().push_text(text); }
  void press(int16_t scan_code) { keys().push_scan(scan_code); }
  int beeps() const { return tp->speaker.beeps; }
};

}  // namespace bl::test
