#pragma once
#include <cstdint>

#include "platform/video_memory.h"

namespace bl {

// The display: shows the video memory and answers the adapter questions the BIOS would.
class Console {
 public:
  virtual ~Console() = default;
  // BIOS equipment word (interrupt 11h); bits 4-5 both set means an 80 x 25 monochrome adapter.
  virtual uint16_t equipment_word() = 0;
  // EGA information query (interrupt 10h, AH = 12h, BL = 10h): true when BL came back changed.
  virtual bool ega_present() = 0;
  // Brings the terminal up to date with the video memory (cells, cursor, blink mode).
  // Sends only what changed since the last call.
  virtual void present(const VideoMemory& video) = 0;
  // Ctrl+Z: gives the terminal back to the shell as at exit and stops the program, as
  // other full-screen programs do; once continued, takes the terminal again and redraws
  // it. Without a shell to go back to this does nothing.
  virtual void suspend() {}
};

}  // namespace bl
