/*
 * Runs a program in a pseudo-terminal and plays the terminal for it, so that a test can send bytes
 * and look at the resulting screen. start() sets up a libvterm screen and forks the program onto
 * the pty; pump() then moves the output from the pty into libvterm, whose callbacks update the
 * harness. No thread does this in the background: screen, bells, palette and exit state advance
 * only while a wait function, a blocked send() or pump() itself runs. Libvterm keeps the cells,
 * while the 256 palette colours are kept here and applied when a cell is read.
 */
#include "pty_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace bl::test {
namespace {

// The steady clock keeps deadlines right when the system time is changed during a test.
int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Splits the code point into groups of six bits, lowest last. U+2588 takes the three-byte branch:
// 0xE0 | 2, 0x80 | 0x16, 0x80 | 0x08 gives E2 96 88.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One colour component of an X colour value ("AA" or "AAAA" hex digits).
bool parse_component(std::string_view s, uint8_t& out) {
  if (s.empty() || s.size() > 4) return false;
  unsigned v = 0;
  for (char c : s) {
    const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  // Scales by the largest value the digit count can hold, rounded to nearest: "8" gives (8 * 255 +
  // 7) / 15 = 136, and "AAAA" gives 170, the same as "AA". Four digits at most keep the product
  // within 32 bits.
  const unsigned max = (1u << (4 * s.size())) - 1;
  out = static_cast<uint8_t>((v * 255 + max / 2) / max);
  return true;
}

// "rgb:RR/GG/BB"
bool parse_rgb(std::string_view colour, Rgb& out) {
  if (colour.substr(0, 4) != "rgb:") return false;
  colour.remove_prefix(4);
  const size_t a = colour.find('/');
  // A missing first slash carries npos over to b, so one test covers both. A third slash would end
  // up in the last component, which rejects it as no hex digit.
  const size_t b = a == std::string_view::npos ? a : colour.find('/', a + 1);
  if (b == std::string_view::npos) return false;
  // A failure may leave out partly written; use it only when the result is true.
  return parse_component(colour.substr(0, a), out.r) &&
         parse_component(colour.substr(a + 1, b - a - 1), out.g) &&
         parse_component(colour.substr(b + 1), out.b);
}

// xterm's default colours: 16 system colours, a 6 x 6 x 6 cube, 24 greys.
std::vector<Rgb> xterm_palette() {
  std::vector<Rgb> p = {{0x00, 0x00, 0x00}, {0xCD, 0x00, 0x00}, {0x00, 0xCD, 0x00}, {0xCD, 0xCD, 0x00},
                        {0x00, 0x00, 0xEE}, {0xCD, 0x00, 0xCD}, {0x00, 0xCD, 0xCD}, {0xE5, 0xE5, 0xE5},
                        {0x7F, 0x7F, 0x7F}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
                        {0x5C, 0x5C, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
  const uint8_t level[6] = {0, 95, 135, 175, 215, 255};
  // Blue runs fastest, so a cube colour has the index 16 + 36r + 6g + b: pure red (5, 0, 0) is
  // 196. The greys follow from 232, running from 8 to 238.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back({level[r], level[g], level[b]});
  for (int i = 0; i < 24; ++i) {
    const auto v = static_cast<uint8_t>(8 + 10 * i);
    p.push_back({v, v, v});
  }
  return p;
}

}  // namespace

std::string to_string(const Rgb& c) {
  // Exactly "#RRGGBB" and its terminating null.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

// Libvterm calls plain functions with a user pointer; start() registers the harness as that
// pointer, and self() turns it back. The harness must therefore stay at the same address while its
// vt_ exists.
struct PtyCallbacks {
  static PtyHarness& self(void* user) { return *static_cast<PtyHarness*>(user); }

  static int settermprop(VTermProp prop, VTermValue* val, void* user) {
    PtyHarness& h = self(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: h.cursor_visible_ = val->boolean; break;
      case VTERM_PROP_CURSORBLINK: h.cursor_blink_ = val->boolean; break;
      case VTERM_PROP_CURSORSHAPE: h.cursor_shape_ = val->number; break;
      case VTERM_PROP_ALTSCREEN: h.alt_screen_ = val->boolean; break;
      case VTERM_PROP_MOUSE: h.mouse_mode_ = val->number; break;
      case VTERM_PROP_TITLE: h.title_ = val->string ? val->string : ""; break;
      default: break;
    }
    // Nonzero tells libvterm that the change is accepted, also for the properties not recorded
    // here; a refusal would keep it from storing the new value.
    return 1;
  }
  static int bell(void* user) {
    ++self(user).bell_count_;
    return 1;
  }
  static int movecursor(VTermPos pos, VTermPos, int, void* user) {
    self(user).cursor_row_ = pos.row;
    self(user).cursor_col_ = pos.col;
    return 1;
  }
  static int osc(const char* command, size_t len, void* user) {
    self(user).handle_osc(std::string_view(command, len));
    return 1;
  }
  static Rgb rgb(const PtyHarness& h, const VTermColor& c) {
    // Indexed colours come from the harness's own palette, because OSC 4 changes are recorded
    // there by handle_osc and not in libvterm.
    if (VTERM_COLOR_IS_INDEXED(&c)) return h.palette_[c.indexed.idx];
    // The conversion overwrites its argument, so it works on a copy and the caller's cell stays as
    // it was.
    VTermColor copy = c;
    vterm_screen_convert_color_to_rgb(h.screen_, &copy);
    return {copy.rgb.red, copy.rgb.green, copy.rgb.blue};
  }
  static void output(const char* s, size_t len, void* user) {
    // The terminal's answers to the program's queries go back into the pty.
    const int fd = self(user).master_;
    while (len > 0 && fd >= 0) {
      const ssize_t n = ::write(fd, s, len);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        break;
      }
      s += n;
      len -= static_cast<size_t>(n);
    }
  }
};

namespace {
// The entries are matched by position, so their order must be that of libvterm's struct.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,                   // damage
    nullptr,                   // moverect
    PtyCallbacks::movecursor,  // movecursor
    PtyCallbacks::settermprop, // settermprop
    PtyCallbacks::bell,        // bell
    nullptr,                   // resize
    nullptr,                   // sb_pushline
    nullptr,                   // sb_popline
};
// Called for sequences libvterm does not handle itself; the palette commands OSC 4 and 104 arrive
// this way.
const VTermParserCallbacks kFallbacks = {
    nullptr, nullptr, nullptr, nullptr, PtyCallbacks::osc, nullptr, nullptr,
};
// Removes the folder, with what the tests left in it, when the process ends.
struct ProcessFolder {
  ProcessFolder() {
    // mkdtemp replaces the X characters in place, so templ holds the real name only after the
    // call.
    std::string templ = (std::filesystem::temp_directory_path() / "bl-test-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot make a folder under the temporary folder");
    path = templ;
  }
  ~ProcessFolder() {
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

}  // namespace

const std::string& process_folder() {
  // Made on the first call and shared by the whole process. If the constructor throws, the next
  // call tries again.
  static const ProcessFolder folder;
  return folder.path;
}

PtyHarness::PtyHarness() : palette_(xterm_palette()) {}

PtyHarness::~PtyHarness() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    // Waits for the killed child, so that no zombie remains and nothing writes to the home folder
    // while it is removed below.
    reap(true);
  }
  if (master_ >= 0) ::close(master_);
  if (vt_) vterm_free(vt_);
  std::error_code ec;
  if (!home_.empty()) std::filesystem::remove_all(home_, ec);
}

bool PtyHarness::start(const std::vector<std::string>& argv) { return start(argv, Options{}); }

bool PtyHarness::start(const std::vector<std::string>& argv, const Options& options) {
  // One harness runs one program: pid_ stays set after the exit, so a second start is refused.
  if (argv.empty() || pid_ > 0) return false;
  rows_ = options.rows;
  cols_ = options.cols;
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, PtyCallbacks::output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
  // Without this libvterm ignores a program's switch to the alternate screen, and alt_screen_
  // would stay false.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  std::vector<char*> args;
  // The pointers borrow the strings of argv, which outlive the call; execv needs the null pointer
  // at the end.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // Never the real home: the program keeps its journal under XDG_STATE_HOME.
  std::string templ = (std::filesystem::temp_directory_path() / "bl-home-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) return false;
  home_ = templ;
  const std::string state = home_ + "/state";

  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  // The size is passed with the fork, so the program finds the right one at its first query. The
  // child gets the pty as its standard streams and controlling terminal.
  const pid_t pid = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid < 0) return false;
  if (pid == 0) {
    ::setenv("TERM", options.term.c_str(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("BLOR");
    ::unsetenv("NO_COLOR");
    ::unsetenv("COLORTERM");
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    // Applied after the defaults above, so a test can override them: "LC_ALL=C" replaces the
    // value, and a bare name removes the variable. Only the first equals sign splits, so a value
    // may contain more.
    for (const std::string& e : options.env) {
      const size_t eq = e.find('=');
      if (eq == std::string::npos) ::unsetenv(e.c_str());
      else ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    ::execv(args[0], args.data());
    // Reached only if execv failed. _exit skips the static destructors of the copied test process,
    // which would otherwise remove the parent's process_folder().
    _exit(127);
  }
  // Only the parent gets here. The master end becomes non-blocking next: pump() reads until
  // EAGAIN, and send() must notice a full buffer instead of hanging.
  pid_ = pid;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // True means the fork worked. A program that could not be executed shows up later as exit code
  // 127.
  return true;
}

// The terminal's input buffer holds a few KiB: a longer send waits for the program to
// read, taking its output meanwhile, rather than dropping the rest.
void PtyHarness::send(std::string_view bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!bytes.empty() && master_ >= 0 && !exited_) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN && std::chrono::steady_clock::now() < deadline) {
      // Taking output lets a program that is stuck writing get back to reading. It also reaps, so
      // the loop ends if the program dies.
      pump(5);
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
}

// Opens the program's side of the pty by name to ask how many sent bytes still wait there. Every
// failure also gives 0. O_NOCTTY keeps the pty from becoming the test's own controlling terminal.
int PtyHarness::unread_input() const {
  char name[128];
  if (master_ < 0 || ::ptsname_r(master_, name, sizeof name) != 0) return 0;
  const int fd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) n = 0;
  ::close(fd);
  return n;
}

void PtyHarness::pump(int timeout_ms) {
  if (master_ < 0) return;
  struct pollfd p = {master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) {
    // A program can end without writing anything, so the exit is checked on a timeout too.
    reap(false);
    return;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      // The raw bytes are kept from the start on; wait_quiet() detects new output by the growing
      // size.
      output_.append(buf, static_cast<size_t>(n));
      // The callbacks run inside this call, so cursor, title and palette are up to date when it
      // returns.
      vterm_input_write(vt_, buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN: all read; EIO: the child closed the terminal
  }
  vterm_screen_flush_damage(screen_);
  reap(false);
}

bool PtyHarness::wait_until(const std::function<bool()>& done, int timeout_ms) {
  const int64_t end = now_ms() + timeout_ms;
  for (;;) {
    // Tested before the time, so the condition is checked at least once, even with a timeout of 0,
    // and once more after the last pump.
    if (done()) return true;
    const int64_t left = end - now_ms();
    if (left <= 0) return false;
    pump(static_cast<int>(left < 20 ? left : 20));
  }
}

bool PtyHarness::wait_for_text(std::string_view utf8, int timeout_ms) {
  // Rows are joined by newlines and lose their trailing spaces, so a text that wraps onto the next
  // row is not found.
  return wait_until([&] { return screen_text().find(utf8) != std::string::npos; }, timeout_ms);
}

bool PtyHarness::wait_for_text_gone(std::string_view utf8, int timeout_ms) {
  // Also true at once if the text has not appeared yet; wait for it to show first.
  return wait_until([&] { return screen_text().find(utf8) == std::string::npos; }, timeout_ms);
}

bool PtyHarness::wait_for_bells(int n, int timeout_ms) {
  // n is the total since the start, not the number of further bells.
  return wait_until([&] { return bell_count_ >= n; }, timeout_ms);
}

bool PtyHarness::wait_for_row(int row, std::string_view utf8, int timeout_ms) {
  return wait_until([&] { return row_text(row).find(utf8) != std::string::npos; }, timeout_ms);
}

void PtyHarness::wait_quiet(int quiet_ms, int timeout_ms) {
  const int64_t end = now_ms() + timeout_ms;
  size_t seen = output_.size();
  int64_t last_change = now_ms();
  // Each new output restarts the quiet period, and timeout_ms bounds the whole wait. The caller is
  // not told which of the two ended it.
  while (now_ms() < end && now_ms() - last_change < quiet_ms) {
    pump(10);
    if (output_.size() != seen) {
      seen = output_.size();
      last_change = now_ms();
    }
  }
}

bool PtyHarness::wait_exit(int timeout_ms) {
  const int64_t end = now_ms() + timeout_ms;
  while (!exited_ && now_ms() < end) pump(10);
  pump(0);  // whatever it wrote last
  return exited_;
}

void PtyHarness::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The screen takes the new size before the program hears of it, so the redraw lands in a grid
  // that already fits.
  vterm_set_size(vt_, rows, cols);
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the program
}

void PtyHarness::kill_child(int sig) {
  if (pid_ > 0 && !exited_) ::kill(pid_, sig);
}

void PtyHarness::reap(bool block) {
  if (pid_ <= 0 || exited_) return;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  // 0 means the child still runs, -1 that the wait failed; neither counts as an exit.
  if (r != pid_) return;
  // Once set, the pid is neither waited for nor signalled again, as the system may give the number
  // to another process.
  exited_ = true;
  if (WIFEXITED(status)) {
    exit_code_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit_signal_ = WTERMSIG(status);
  }
}

void PtyHarness::handle_osc(std::string_view command) {
  // OSC 4 ; index ; rgb:RR/GG/BB [; index ; colour ...]: set palette entries.
  // OSC 104 [; index ...]: reset them (all when none is named).
  const size_t semi = command.find(';');
  // Without a semicolon the whole command is the code. "4;1;rgb:CD/00/00" gives code "4" and the
  // fields "1" and "rgb:CD/00/00", which sets entry 1 to red.
  const std::string_view code = command.substr(0, semi);
  std::string_view rest = semi == std::string_view::npos ? "" : command.substr(semi + 1);
  std::vector<std::string_view> fields;
  while (!rest.empty()) {
    const size_t s = rest.find(';');
    fields.push_back(rest.substr(0, s));
    rest = s == std::string_view::npos ? "" : rest.substr(s + 1);
  }
  if (code == "4") {
    // Fields are taken in pairs; an index left without a colour is ignored.
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
      const int index = std::atoi(std::string(fields[i]).c_str());
      Rgb c;
      // A query, with "?" in place of the colour, fails to parse and changes nothing.
      if (index >= 0 && index < 256 && parse_rgb(fields[i + 1], c)) set_palette(index, c);
    }
  } else if (code == "104") {
    const std::vector<Rgb> defaults = xterm_palette();
    // A bare "104" resets everything, while "104;5" resets entry 5 alone.
    if (fields.empty()) palette_ = defaults;
    for (std::string_view f : fields) {
      const int index = std::atoi(std::string(f).c_str());
      if (index >= 0 && index < 256) set_palette(index, defaults[static_cast<size_t>(index)]);
    }
  }
}

// Does not check the index; callers pass 0 to 255. Cells already drawn show the new colour too,
// since cell() looks it up on each read.
void PtyHarness::set_palette(int index, Rgb c) { palette_[static_cast<size_t>(index)] = c; }



std::string PtyHarness::row_text(int row) const {
  std::string out;
  for (int col = 0; col < cols_; ++col) {
    const TermCell c = cell(row, col);
    out += c.text;
    // A wide character covers two cells; the second holds no text of its own and would add a stray
    // space.
    if (c.width == 2) ++col;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string PtyHarness::screen_text() const {
  std::string out;
  for (int row = 0; row < rows_; ++row) out += row_text(row) + "\n";
  return out;
}

TermCell PtyHarness::cell(int row, int col) const {
  TermCell out;
  VTermScreenCell c;
  std::memset(&c, 0, sizeof c);
  // Before start(), or outside the grid, the caller gets a default TermCell.
  if (!screen_ || !vterm_screen_get_cell(screen_, VTermPos{row, col}, &c)) return out;
  out.width = c.width;
  // 0 marks an empty cell and 0xFFFFFFFF the right half of a wide character; both read as a space.
  if (c.chars[0] != 0 && c.chars[0] != 0xFFFFFFFFu) {
    out.ch = c.chars[0];
    out.text.clear();
    // A cell can hold combining characters after its base character; text gets all of them, ch
    // only the first.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) append_utf8(out.text, c.chars[i]);
  } else {
    out.text = " ";
  }
  // Kept apart from fg and bg, which hold concrete RGB values even for default colours.
  out.default_fg = VTERM_COLOR_IS_DEFAULT_FG(&c.fg);
  out.default_bg = VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
  out.fg = PtyCallbacks::rgb(*this, c.fg);
  out.bg = PtyCallbacks::rgb(*this, c.bg);
  out.bold = c.attrs.bold;
  // Libvterm stores the underline as a style number, so each style counts as underlined.
  out.underline = c.attrs.underline != 0;
  out.blink = c.attrs.blink;
  out.reverse = c.attrs.reverse;
  return out;
}

}  // namespace bl::test
