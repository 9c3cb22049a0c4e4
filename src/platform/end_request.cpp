/*
 * One volatile sig_atomic_t carries the number, a type a handler may write; zero doubles as the
 * empty mark.
 */
#include "platform/end_request.h"

#include <csignal>

namespace bl {

namespace {
volatile std::sig_atomic_t g_end_signal = 0;
}

void EndRequest::note(int signal) noexcept {
  if (g_end_signal == 0) g_end_signal = signal;
}

int EndRequest::signal() noexcept { return g_end_signal; }

void EndRequest::clear() noexcept { g_end_signal = 0; }

}  // namespace bl
