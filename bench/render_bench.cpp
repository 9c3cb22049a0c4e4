// render_bench: how many bytes the terminal back end sends for typical screen changes.
//
// The back end runs in a child process on a pseudo-terminal (TERM=xterm-256color unless
// TERM is given as the first argument, 80 x 25, UTF-8); the parent counts the bytes the
// child writes for each present() and prints them next to the bytes of the new glyphs
// alone (their UTF-8 encoding), which is the least any terminal output could be.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/host/terminal.h"
#include "platform/video_memory.h"

namespace {

struct Step {
  const char* name;
  bl::VideoMemory video;
  size_t glyph_bytes = 0;  // UTF-8 bytes of the cells that changed
  int changed_cells = 0;
};

void fill(bl::VideoMemory& v, auto&& cell) {
  for (int y = 1; y <= bl::kScreenRows; ++y)
    for (int x = 1; x <= bl::kScreenColumns; ++x) v.at(x, y) = cell(x, y);
}

std::vector<Step> steps() {
  std::vector<Step> out;
  Step s{"first screen (blank, grey on black)", {}};
  fill(s.video, [](int, int) { return bl::Cell{' ', 0x07}; });
  out.push_back(s);

  s.name = "whole screen: new text, one attribute";
  fill(s.video, [](int x, int y) { return bl::Cell{static_cast<uint8_t>(0x20 + (x * 7 + y * 13) % 0xDF), 0x1F}; });
  out.push_back(s);

  s.name = "whole screen: new text, attribute every 8 cells";
  fill(s.video, [](int x, int y) {
    return bl::Cell{static_cast<uint8_t>(0x21 + (x * 5 + y * 3) % 0xDE), static_cast<uint8_t>(0x10 * (1 + (x / 8) % 7) + (y % 16))};
  });
  out.push_back(s);

  s.name = "whole screen: box drawing and blocks, two attributes";
  fill(s.video, [](int x, int y) {
    const uint8_t ch = (y == 1 || y == 25) ? 0xCD : (x == 1 || x == 80) ? 0xBA : 0xB1;
    return bl::Cell{ch, static_cast<uint8_t>(x < 40 ? 0x1E : 0x70)};
  });
  out.push_back(s);

  s.name = "one cell changed";
  s.video.at(40, 12) = {'#', 0x4F};
  out.push_back(s);

  s.name = "cursor moved only";
  s.video.cursor_x = 10;
  s.video.cursor_y = 20;
  out.push_back(s);

  s.name = "nothing changed";
  out.push_back(s);

  for (size_t i = 0; i < out.size(); ++i) {
    const bl::VideoMemory* before = i == 0 ? nullptr : &out[i - 1].video;
    for (size_t c = 0; c < out[i].video.cells.size(); ++c) {
      const bl::Cell& cell = out[i].video.cells[c];
      if (before && cell == before->cells[c]) continue;
      out[i].glyph_bytes += bl::cp437_glyph_utf8(cell.ch).size();
      ++out[i].changed_cells;
    }
  }
  return out;
}

// The child: the real back end on the pty. After each present it writes a byte on
// done_fd and waits for the parent's byte on go_fd, so that each step is counted alone.
[[noreturn]] void child(int done_fd, int go_fd, const std::vector<Step>& list) {
  std::unique_ptr<bl::TerminalBackEnd> terminal = bl::open_terminal();
  if (!terminal) _exit(2);
  for (const Step& s : list) {
    terminal->console().present(s.video);
    char mark = 's';
    if (::write(done_fd, &mark, 1) != 1 || ::read(go_fd, &mark, 1) != 1) _exit(3);
  }
  terminal->restore();
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const char* term = argc > 1 ? argv[1] : "xterm-256color";
  const std::vector<Step> list = steps();
  int done[2], go[2];
  if (::pipe(done) != 0 || ::pipe(go) != 0) return 1;
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return 1;
  if (pid == 0) {
    ::close(done[0]);
    ::close(go[1]);
    ::setenv("TERM", term, 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("NO_COLOR");
    child(done[1], go[0], list);
  }
  ::close(done[1]);
  ::close(go[0]);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("Bytes the terminal back end sends per present() (TERM=%s, 80 x 25)\n", term);
  std::printf("%-52s %8s %8s %8s %6s\n", "change", "sent", "glyphs", "cells", "ratio");
  size_t counted = 0;
  size_t step = 0;
  char buf[65536];
  // Reads what is there; false when nothing was (or the child has gone).
  auto drain = [&] {
    bool any = false;
    for (;;) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      counted += static_cast<size_t>(n);
      any = true;
    }
    return any;
  };
  while (step < list.size()) {
    struct pollfd p[2] = {{master, POLLIN, 0}, {done[0], POLLIN, 0}};
    if (::poll(p, 2, 5000) <= 0) break;
    if ((p[0].revents & POLLIN) && !drain() && !(p[1].revents & POLLIN)) break;
    if (p[1].revents & POLLIN) {
      char mark;
      if (::read(done[0], &mark, 1) != 1) break;
      // The child wrote this step's bytes before the mark, but the pty hands them over
      // asynchronously: read until it has been quiet for a while.
      for (;;) {
        struct pollfd q = {master, POLLIN, 0};
        if (::poll(&q, 1, 50) <= 0 || !drain()) break;
      }
      const Step& s = list[step];
      std::printf("%-52s %8zu %8zu %8d %6.2f\n", s.name, counted, s.glyph_bytes, s.changed_cells,
                  s.glyph_bytes ? static_cast<double>(counted) / static_cast<double>(s.glyph_bytes) : 0.0);
      counted = 0;
      ++step;
      if (::write(go[1], "g", 1) != 1) break;
    }
  }
  // Let the child finish restoring; its last bytes are not counted.
  for (int i = 0; i < 100; ++i) {
    drain();
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return step == list.size() ? 0 : 1;
    ::usleep(10000);
  }
  return 1;
}
