#pragma once
#include <deque>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/terminal_mouse.h"

namespace bl::test {

// The terminal as keyboard and mouse at once, as the host back end sees it: one byte
// stream through one key decoder, its mouse reports driving a TerminalMouse. The bytes
// arrive in the chunks sent, one chunk per look (a key_waiting or a position query),
// so a test decides where the reads split. An empty stream idles on the fake clock
// until the program has waited idle_limit_ms, then ends the scenario.
class TerminalStream final : public Keyboard, public MouseDriver {
 public:
  TerminalStream(FakeClock& clock, bool mouse_present = true) : clock_(clock), pointer_(mouse_present) {}

  void send(const std::string& bytes) { chunks_.push_back(bytes); }
  // An SGR report: button code, 1-based column and row, press/motion (M) or release (m).
  static std::string report(int button, int x, int y, bool press = true) {
    return "\x1B[<" + std::to_string(button) + ";" + std::to_string(x) + ";" +
           std::to_string(y) + (press ? "M" : "m");
  }
  // Motion with no button held.
  static std::string motion(int x, int y) { return report(kMotionNoButton, x, y); }
  static constexpr int kMotionNoButton = 35;

  bool key_waiting(int timeout_ms) override;
  KeyEvent read_key() override;

  bool reset() override { return pointer_.reset(); }
  MouseState position_and_buttons() override;
  void set_position(int16_t x, int16_t y) override;
  void set_mickey_ratio(int16_t h, int16_t v) override { pointer_.set_mickey_ratio(h, v); }

  size_t chunks_left() const { return chunks_.size(); }
  int position_queries = 0;
  int set_position_calls = 0;
  int64_t idle_limit_ms = 60000;

 private:
  void read_chunk();

  FakeClock& clock_;
  KeyDecoder decoder_;
  TerminalMouse pointer_;
  std::deque<std::string> chunks_;
  int64_t idle_ms_ = 0;
  int64_t empty_queries_ = 0;  // position queries since the last chunk
};

}  // namespace bl::test
