#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_event.h"

namespace bl {

// One SGR mouse report (ESC [ < b ; x ; y M or m): the button code with its modifier
// bits as the terminal sent it, the 1-based cell column and row, and whether it was a
// press or motion (M) or a release (m).
struct MouseReport {
  int button = 0;
  int x = 1;
  int y = 1;
  bool press = true;
  friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

// Turns the bytes a terminal sends into PC key events, as a BIOS would deliver them.
// It is a pure function of the bytes and of the time they arrived: no file descriptor,
// no terminfo. It understands the sequences of xterm (CSI and SS3 forms with modifier
// parameters), tmux/screen, the Linux console, GNOME/VTE and rxvt, UTF-8 text (turned
// into code page 437) and SGR mouse reports (handed out separately; a wheel notch is
// also the Up or Down key). A sequence it does
// not know is swallowed whole, never passed on as stray characters.
//
// A lone Esc and Esc as the start of a sequence (Alt+key, function keys) are told apart
// by time: bytes that arrive within kEscapeDelayMs of the previous ones continue the
// sequence; after that, the pending bytes are decided on their own (Esc alone is 1Bh).
// A CSI sequence that has got past "Esc [" and one more byte can no longer be Alt+[ and
// a typed key: it waits up to kSequenceDelayMs for its end, so that a mouse report split
// across reads by a slow link or a busy program is not taken apart into typed keys.
class KeyDecoder {
 public:
  static constexpr int64_t kEscapeDelayMs = 25;
  static constexpr int64_t kSequenceDelayMs = 250;

  // Bytes read from the terminal at now_ms. Pending bytes older than the escape delay
  // are decided first, so a late byte never joins an Esc typed long before.
  void feed(const uint8_t* data, size_t n, int64_t now_ms);
  // Decides the pending bytes once the escape delay has passed since the last byte.
  void flush_timeout(int64_t now_ms);

  // True while an incomplete sequence waits for more bytes or for its delay.
  bool pending() const { return !buffer_.empty() || skipping_; }
  // When flush_timeout will decide the pending bytes (meaningful while pending()).
  int64_t deadline_ms() const { return last_byte_ms_ + delay_ms(); }

  // Decoded events, oldest first; the owner takes them from the front.
  std::deque<KeyEvent>& keys() { return keys_; }
  std::deque<MouseReport>& mouse_reports() { return mouse_; }

 private:
  enum class Parse { complete, incomplete };

  int64_t delay_ms() const;
  void decode_buffer(bool timed_out);
  Parse decode_one(bool timed_out, size_t& used);
  Parse decode_escape(bool timed_out, size_t& used);
  Parse decode_csi(bool timed_out, size_t& used);
  Parse decode_ss3(bool timed_out, size_t& used);
  Parse decode_utf8(bool timed_out, size_t& used);
  void csi_key(const std::string& params, uint8_t final);
  void wheel_key(long button);
  void ss3_key(int modifier, uint8_t final);
  bool cursor_or_fn_key(uint8_t final, int mods);
  bool rxvt_arrow(uint8_t final, int mods);
  void text_key(long code, int modifier);
  void emit(KeyEvent e) { keys_.push_back(e); }

  std::string buffer_;     // bytes not yet decided
  std::string_view cur_;   // the part of buffer_ being decoded
  bool skipping_ = false;  // inside an over-long CSI: drop bytes up to its final byte
  int64_t last_byte_ms_ = 0;
  std::deque<KeyEvent> keys_;
  std::deque<MouseReport> mouse_;
};

// The PC scan code of Alt with a character key (Alt+D 20h, Alt+1 78h), or 0 when that
// key has none.
int16_t alt_scan_code(uint8_t ch);

// True when e is an event a PC keyboard can produce: a character code 01h-FFh with
// scan code 0, or character code 0 with a scan code 01h-FFh.
bool valid_pc_key(const KeyEvent& e);

}  // namespace bl
