// Feeds arbitrary bytes to the key decoder in reads of varying sizes and at varying
// times (the first byte of each chunk picks the chunk length and the time step), and
// checks that every event that comes out is one a PC keyboard can produce and that
// nothing stays pending once the escape delay has passed.
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bl::KeyDecoder d;
  int64_t now = 1000;
  size_t i = 0;
  auto check = [&d] {
    for (const bl::KeyEvent& e : d.keys())
      if (!bl::valid_pc_key(e)) std::abort();
    for (const bl::MouseReport& m : d.mouse_reports())
      if (m.x < 1 || m.y < 1 || m.button < 0) std::abort();
    d.keys().clear();
    d.mouse_reports().clear();
  };
  while (i < size) {
    const uint8_t control = data[i++];
    const size_t len = 1 + control % 16;
    const size_t n = len < size - i ? len : size - i;
    d.feed(data + i, n, now);
    i += n;
    now += (control >> 4) * 4;  // 0..60 ms between reads: both sides of the delay
    if (control & 0x80) d.flush_timeout(now);
    check();
  }
  d.flush_timeout(now + bl::KeyDecoder::kSequenceDelayMs);
  check();
  if (d.pending()) std::abort();
  return 0;
}
