#pragma once
#include <functional>

#include "input/program_quit.h"
#include "platform/keyboard.h"

namespace bl::test {

// Hands the scripted keys on, and lets a test look at the screen the moment a key is read
// straight from the keyboard, as the hard-error prompt reads its answer.
struct SpyKeyboard final : Keyboard {
  explicit SpyKeyboard(Keyboard& k) : keys(k) {}
  bool key_waiting(int timeout_ms) override { return keys.key_waiting(timeout_ms); }
  KeyEvent read_key() override {
    if (on_read) on_read();
    return keys.read_key();
  }
  Keyboard& keys;
  std::function<void()> on_read;
};

// Counts the quits; its Abort returns, so the test goes on.
struct RecordingQuit final : ProgramQuit {
  int quits = 0, aborts = 0;
  void program_quit() override { ++quits; }
  void abort_program() override { ++aborts; }
};

}  // namespace bl::test
