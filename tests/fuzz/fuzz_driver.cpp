// A deterministic stand-in for libFuzzer's driver: feeds N pseudo-random inputs
// (random lengths, biased towards bytes that matter to text parsers) to the target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  std::mt19937 rng(12345);
  const uint8_t interesting[] = {0x00, 0x0C, 0x0D, 0x0A, 0x14, 0x1B, '/', '[', 'O', ';', '~',
                                 '*', '.', '\\', ':', ' ', 0x7F, 0x80, 0x9B, 0xFA, 0xFF};
  std::vector<uint8_t> buf;
  for (long i = 0; i < runs; ++i) {
    const size_t len = rng() % (i % 100 == 0 ? 20000 : 300);
    buf.resize(len);
    for (auto& b : buf)
      b = (rng() % 3 == 0) ? interesting[rng() % sizeof interesting] : static_cast<uint8_t>(rng());
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
  }
  std::printf("%ld inputs run\n", runs);
  return 0;
}
