#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace bl {

// Heap bytes for reads and writes, aligned to 64: misaligned kernel copies are several
// times slower. Null when memory is short, so every caller must look before use.
struct FreeBytes {
  void operator()(uint8_t* p) const { std::free(p); }
};
using AlignedBytes = std::unique_ptr<uint8_t[], FreeBytes>;

inline constexpr size_t kByteAlignment = 64;

[[nodiscard]] inline AlignedBytes aligned_bytes(size_t n) {
  // aligned_alloc takes only whole multiples of the alignment.
  const size_t rounded = (n + kByteAlignment - 1) / kByteAlignment * kByteAlignment;
  return AlignedBytes(static_cast<uint8_t*>(std::aligned_alloc(kByteAlignment, rounded == 0 ? kByteAlignment : rounded)));
}

}  // namespace bl
