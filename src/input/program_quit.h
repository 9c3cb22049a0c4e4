#pragma once
#include "platform/end_request.h"

namespace bl {

// Thrown to end the program from deep inside it: by ProgramQuit::abort_program (the
// hard-error handler's Abort) and at a safe point once a signal asked the program to end.
// The program object catches it in its run loop, which then quits through program_quit.
// It unwinds out of whatever file operation was running, so nothing on the way may leave
// a record half changed; the owner of the file catches it on the way to roll back or
// finish a change it cuts short.
struct ProgramAborted {
  int signal = 0;  // the signal that asked the program to end; 0: Abort at the prompt
};

// A point where no change to the file is half done (a key wait, a step of a listing, a
// count or a search): a signal noted since ends the program here.
inline void end_at_safe_point() {
  if (const int s = EndRequest::signal(); s != 0) throw ProgramAborted{s};
}

// The one way out of the program, as the exit menu and the hard-error handler see it.
class ProgramQuit {
 public:
  virtual ~ProgramQuit() = default;
  // Writes out what can still be written, closes the file, returns to the start
  // directory and leaves the screen fit for the shell; the run loop then ends.
  virtual void program_quit() = 0;
  // The hard-error handler's Abort, called deep inside a file operation: unwinds to the
  // run loop (throws ProgramAborted), which then quits through program_quit. When
  // program_quit itself is what failed (its write-out), it returns instead, so that the
  // quit goes on and restores the screen. A test double may return too.
  virtual void abort_program() = 0;
};

}  // namespace bl
