#pragma once
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/speaker.h"
#include "platform/state_files.h"

namespace bl {

// The services the program asks of the machine. The host set (terminal, POSIX files)
// and the test set (in-memory screen, scripted keys, fake clock) both fill this in.
struct Platform {
  Console& console;
  Keyboard& keyboard;
  MouseDriver& mouse;
  Dos& dos;
  Clock& clock;
  Speaker& speaker;
  // The program's own state folder (the journals of changed files); none: changes cannot be
  // undone and each asks first.
  StateFiles* state = nullptr;
};

}  // namespace bl
