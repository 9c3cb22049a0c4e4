#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "viewer/viewer_fixture.h"

namespace bl::test {

// Edit mode on a real file. The screen is kept as each key wait saw it (waits[k]: while
// waiting for key k + 1), and a hook may act at a chosen wait (another program changing
// the file, for instance).
struct EditTest : ViewerTest {
  std::vector<VideoMemory> waits;
  std::function<void(int)> at_wait;  // called with the number of keys this run has read

  EditTest() {
    // The colours edit mode takes from the search dialog, derived as the program does.
    ui.windows.menu_window(3, viewer.dialog.desc, viewer.dialog.title, " ~");
    tp->keyboard.on_poll = [this] {
      watch();
      const int n = keys().reads - base_reads_;
      if (static_cast<int>(waits.size()) <= n) {
        waits.resize(static_cast<size_t>(n) + 1);
        if (at_wait) at_wait(n);
      }
      waits[static_cast<size_t>(n)] = ui.video;
    };
  }

  // Runs edit mode over the keys pushed so far, then F10 and the keys that follow it
  // (the answer to the question about a changed page).
  void edit(const std::string& after_f10 = "") {
    press(scan::F10);
    type(after_f10);
    waits.clear();
    base_reads_ = keys().reads;
    viewer.edit_mode();
    ui.platform.dos.at_key_wait();  // what the main menu's next key wait writes out
  }

  uint8_t changed_attr() const { return static_cast<uint8_t>(viewer.dialog.desc.text_attr); }
  uint8_t cursor_attr() const { return static_cast<uint8_t>(viewer.dialog.desc.bar_attr); }
  uint8_t page_attr() const { return static_cast<uint8_t>(window.desc.text_attr); }
  const VideoMemory& wait(size_t k) const { return waits.at(k); }

 private:
  int base_reads_ = 0;
};

}  // namespace bl::test
