/*
 * Plays the sent chunks through one decoder. Each look takes at most one chunk; keys wait in the
 * decoder's queue, while mouse reports go straight to the pointer. Time passes only on the fake
 * clock, and ScriptExhausted ends a run that would otherwise wait for ever.
 */
#include "support/terminal_stream.h"

namespace bl::test {

void TerminalStream::read_chunk() {
  if (!chunks_.empty()) {
    const std::string bytes = chunks_.front();
    chunks_.pop_front();
    decoder_.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), clock_.milliseconds());
    idle_ms_ = 0;
  }
  for (const MouseReport& r : decoder_.mouse_reports()) pointer_.take(r);
  decoder_.mouse_reports().clear();
}

bool TerminalStream::key_waiting(int timeout_ms) {
  read_chunk();
  if (decoder_.keys().empty() && chunks_.empty()) {
    // A zero timeout still costs 1 ms, so a polling loop also reaches idle_limit_ms; with a limit
    // of 0 the first idle look throws.
    const int spent = timeout_ms > 0 ? timeout_ms : 1;
    clock_.advance_ms(spent);
    idle_ms_ += spent;
    decoder_.flush_timeout(clock_.milliseconds());
    if (idle_ms_ > idle_limit_ms) throw ScriptExhausted();
  }
  return !decoder_.keys().empty();
}

KeyEvent TerminalStream::read_key() {
  while (!key_waiting(KeyDecoder::kEscapeDelayMs)) {
  }
  const KeyEvent k = decoder_.keys().front();
  decoder_.keys().pop_front();
  return k;
}

MouseState TerminalStream::position_and_buttons() {
  ++position_queries;
  // A button held with nothing more to come would keep the release wait looking for ever.
  empty_queries_ = chunks_.empty() ? empty_queries_ + 1 : 0;
  // Position queries leave the clock alone, so a count has to end such a loop.
  if (empty_queries_ > 100000) throw ScriptExhausted();
  read_chunk();
  return pointer_.position_and_buttons();
}

void TerminalStream::set_position(int16_t x, int16_t y) {
  ++set_position_calls;
  pointer_.set_position(x, y);
}

}  // namespace bl::test
