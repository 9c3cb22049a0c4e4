#pragma once

namespace bl {

// Hang-up, termination and interrupt ask the program to end, but never in the middle of
// a change to the file: their handler only notes the signal here, and the program ends
// at its next safe point (a key wait, or once the change in progress is finished or
// rolled back) with the signal's status. A signal is process-wide, and so is this note:
// a handler can reach no object.
class EndRequest {
 public:
  // From a signal handler (async-signal-safe). The first signal noted is kept.
  static void note(int signal) noexcept;
  // The noted signal, 0 while none is.
  static int signal() noexcept;
  static bool pending() noexcept { return signal() != 0; }
  // Forgets the note (a test that sent one; the program never does).
  static void clear() noexcept;
};

}  // namespace bl
