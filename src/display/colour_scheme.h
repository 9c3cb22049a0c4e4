#pragma once
#include <array>
#include <cstdint>

namespace bl {

using ColourTable = std::array<uint8_t, 8>;

// The colours the program starts with, slot by slot (/L0../L7 change them).
inline constexpr ColourTable kDefaultColourTable{0x9F, 0xF9, 0x8F, 0x4B, 0x17, 0x1B, 0x2E, 0x4F};

// The eight slots windows are coloured from.
class ColourScheme {
 public:
  uint8_t slot(int n) const { return slots_[n & 7]; }
  const ColourTable& slots() const { return slots_; }
  void set_slot(int n, uint8_t colour) { slots_[n & 7] = colour; }
  // A monochrome monitor shows every slot in one attribute; any other the table.
  void follow_monitor(bool monochrome, const ColourTable& table) {
    if (monochrome)
      slots_.fill(kMonochromeSlot);
    else
      slots_ = table;
  }

  static constexpr uint8_t kMonochromeSlot = 0x2F;

 private:
  ColourTable slots_ = kDefaultColourTable;
};

}  // namespace bl
