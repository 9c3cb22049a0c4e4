// terminal_check: shows what the terminal back end makes of the terminal it runs in.
//
//   rows 3-10   all 256 code page 437 characters, 32 per row, attribute 07h
//               (character c at column 1 + c % 32, row 3 + c / 32)
//   rows 12-19  all 256 attributes on the character 'X', 32 per row
//               (attribute a at column 1 + a % 32, row 12 + a / 32)
//   row 21      the last key event: "KEY #n cc ss" - n counts the events from 1,
//               cc is the character code and ss the scan code, in hexadecimal
//   row 22      the adapter answers, the blink switch and the cursor shape
//   row 25      "ROW 25", to see which rows a terminal of 24 rows shows
//
// Keys: every key is echoed first. Then q quits, Ctrl+Z suspends, Ctrl+B switches blinking (bit 7 blinks
// / bright backgrounds), Ctrl+T steps the cursor through hidden, underline and block,
// Ctrl+W tells the back end that a window stands on row 1, or no longer does.
// Options: --no-blink starts with bright backgrounds.
//
// It is a check program for people and for the end-to-end tests; it is not installed.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/end_request.h"
#include "platform/host/process_signals.h"
#include "platform/host/terminal.h"
#include "platform/video_memory.h"

namespace {

void put_text(bl::VideoMemory& v, int x, int y, const std::string& s, uint8_t attr = 0x07) {
  for (size_t i = 0; i < s.size() && x + static_cast<int>(i) <= bl::kScreenColumns; ++i)
    v.at(x + static_cast<int>(i), y) = {static_cast<uint8_t>(s[i]), attr};
}

void clear_row(bl::VideoMemory& v, int y) {
  for (int x = 1; x <= bl::kScreenColumns; ++x) v.at(x, y) = {' ', 0x07};
}

std::string hex2(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}

void draw_tables(bl::VideoMemory& v) {
  put_text(v, 1, 1, "BYTELORE terminal check - q quits, Ctrl+B blink, Ctrl+T cursor");
  put_text(v, 1, 2, "Characters 00-FF:");
  for (int c = 0; c < 256; ++c) v.at(1 + c % 32, 3 + c / 32) = {static_cast<uint8_t>(c), 0x07};
  put_text(v, 1, 25, "ROW 25");
  put_text(v, 1, 11, "Attributes 00-FF:");
  for (int a = 0; a < 256; ++a) v.at(1 + a % 32, 12 + a / 32) = {'X', static_cast<uint8_t>(a)};
}

void draw_status(bl::VideoMemory& v, bl::Console& console, int count, bl::KeyEvent last) {
  clear_row(v, 21);
  std::string key = "KEY #" + std::to_string(count);
  if (count > 0) key += " " + hex2(last.char_code) + " " + hex2(last.scan_code);
  put_text(v, 1, 21, key);
  clear_row(v, 22);
  char status[80];
  std::snprintf(status, sizeof status, "equipment %04X  EGA %s  blink %s  cursor %d  row 1 %d",
                console.equipment_word(), console.ega_present() ? "yes" : "no",
                v.blink ? "on" : "off", v.cursor_shape, v.windows_on_row_1);
  put_text(v, 1, 22, status);
  v.cursor_x = static_cast<int>(key.size()) + 2;
  v.cursor_y = 21;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<bl::TerminalBackEnd> terminal = bl::open_terminal();
  if (!terminal) {
    std::fputs("terminal_check: needs a terminal\n", stderr);
    return 1;
  }
  bl::VideoMemory video;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--no-blink") == 0) video.blink = false;
  draw_tables(video);
  int count = 0;
  bl::KeyEvent last;
  for (;;) {
    draw_status(video, terminal->console(), count, last);
    terminal->console().present(video);
    if (count > 0 && last == bl::plain_key('q')) break;
    last = terminal->keyboard().read_key();
    if (bl::EndRequest::pending()) break;  // a hang-up or termination: end as it asks
    ++count;
    if (last == bl::plain_key(0x02)) video.blink = !video.blink;
    if (last == bl::plain_key(0x14)) video.cursor_shape = (video.cursor_shape + 1) % 3;
    if (last == bl::plain_key(0x1A)) terminal->console().suspend();
    if (last == bl::plain_key(0x17)) video.windows_on_row_1 = 1 - video.windows_on_row_1;
  }
  terminal->restore();
  if (const int sig = bl::EndRequest::signal(); sig != 0) bl::end_by_signal(sig);
  return 0;
}
