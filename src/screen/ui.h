#pragma once
#include "input/hard_error.h"
#include "input/key_input.h"
#include "platform/platform.h"
#include "platform/video_memory.h"
#include "display/keyhelp_line.h"
#include "display/screen.h"
#include "screen/field_editor.h"
#include "screen/messages.h"
#include "screen/window_engine.h"

namespace bl {

// The interaction core every screen of the program uses: the cell screen, key input,
// the window engine, message boxes and the field editor, wired to one platform.
// The parts reach each other through this object; a test builds a fresh one.
struct Ui {
  explicit Ui(Platform& p)
      : platform(p),
        screen(video, p.console, p.clock),
        keyhelp(screen),
        keys(p, screen, keyhelp),
        windows(*this),
        messages(*this),
        fields(*this) {}
  Ui(const Ui&) = delete;
  // What the hard-error prompt and the Esc check need of this core.
  HardErrorParts hard_error_parts() { return {platform, screen, keyhelp, keys, messages}; }
  Ui& operator=(const Ui&) = delete;

  Platform& platform;
  VideoMemory video;
  Screen screen;
  KeyHelpLine keyhelp;
  KeyInput keys;
  WindowEngine windows;
  Messages messages;
  FieldEditor fields;
};

}  // namespace bl
