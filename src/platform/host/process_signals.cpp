#include "platform/host/process_signals.h"

#include <signal.h>

#include <cstdlib>

#include "platform/host/temporary_files.h"

namespace bl {

void ignore_file_size_signal() { ::signal(SIGXFSZ, SIG_IGN); }

void end_by_signal(int signal) {
  remove_temporary_files();
  ::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);  // a signal whose default is to be ignored
}

}  // namespace bl
