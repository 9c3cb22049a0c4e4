#pragma once

namespace bl {

// Thrown by ProgramQuit::abort_program once program_quit has run; the program object
// catches it in its run loop, which then returns 0. It unwinds out of whatever file
// operation failed, so nothing on the way may leave a record half changed.
struct ProgramAborted {};

// The one way out of the program, as the exit menu and the hard-error handler see it.
class ProgramQuit {
 public:
  virtual ~ProgramQuit() = default;
  // Writes out what can still be written, closes the file, returns to the start
  // directory and leaves the screen fit for the shell; the run loop then ends.
  virtual void program_quit() = 0;
  // The hard-error handler's Abort, called deep inside a file operation: program_quit,
  // then unwinds to the run loop (throws ProgramAborted). When program_quit itself is
  // what failed (its write-out), it returns instead, so that the quit goes on and
  // restores the screen. A test double may return too.
  virtual void abort_program() = 0;
};

}  // namespace bl
