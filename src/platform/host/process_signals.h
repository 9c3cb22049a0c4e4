#pragma once

namespace bl {

// What the whole process does about signals beyond the terminal's own handlers.

// A write beyond the file-size limit (ulimit -f) fails with EFBIG and is reported like
// any failed write, instead of the signal killing the program half-way through a change.
void ignore_file_size_signal();

// Ends the process as the signal would have ended it (status, core dump): the temporary
// files are removed, then the signal is raised again with its default action. The
// terminal must be given back before.
[[noreturn]] void end_by_signal(int signal);

}  // namespace bl
