// The terminal back end on ncursesw: the video memory shown as glyphs and colours, the
// terminal's bytes read and decoded into PC key events, the bell as the speaker.
//
// ncurses does the output (terminfo, minimal updates); input bytes are read here with
// poll() and decoded by KeyDecoder, so ncurses never interprets a key. Signals are handled
// here, not by ncurses: the handlers are installed before ncurses starts, so it leaves
// them alone. A resize, a suspend (SIGTSTP) and a continue are only noted by their
// handlers and acted on between two screen updates (take_signals); hang-up, termination
// and interrupt are noted for the program (platform/end_request.h).
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/cp437.h"
#include "platform/end_request.h"
#include "platform/host/temporary_files.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_style.h"
#include "platform/host/host_write_all.h"
#include "platform/key_decoder.h"
#include "platform/terminal_mouse.h"

// After our own headers: term.h defines every capability name as a macro.
#include <curses.h>
#include <term.h>
#undef buttons
#undef lines
#undef columns
#undef tone

namespace bl {
namespace {

int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A terminfo string capability, or "" when the terminal has none.
std::string capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? std::string() : std::string(s);
}

// Mouse reports: SGR coordinates, any-event tracking (motion without a button too). The
// older modes come first so that a terminal without 1003 keeps the best one it has.
constexpr std::string_view kMouseOn = "\033[?1000h\033[?1002h\033[?1003h\033[?1006h";
constexpr std::string_view kMouseOff = "\033[?1006l\033[?1003l\033[?1002l\033[?1000l";

bool term_starts_with(const char* prefix) {
  const char* t = std::getenv("TERM");
  return t != nullptr && std::strncmp(t, prefix, std::strlen(prefix)) == 0;
}

// Process-wide signal state. A signal handler can reach no object, so the one open
// terminal leaves here what the handlers need: the self-pipe that wakes the key wait, the
// counts of noted signals, and the bytes and terminal modes that put the terminal back
// on a signal that ends the program at once. They are set while a terminal is open and
// cleared when it is restored.
int g_wake_pipe[2] = {-1, -1};
char g_restore_bytes[512];
size_t g_restore_length = 0;
struct termios g_saved_termios;
volatile sig_atomic_t g_terminal_open = 0;
volatile sig_atomic_t g_resize_count = 0;
volatile sig_atomic_t g_stop_count = 0;      // SIGTSTP
volatile sig_atomic_t g_continue_count = 0;  // SIGCONT
volatile sig_atomic_t g_continue_at_stop = 0;  // g_continue_count when the last SIGTSTP came
class NcursesTerminal* g_open_terminal = nullptr;  // for the exit handler

void wake_key_wait() {
  const int saved = errno;
  const char c = 'w';
  if (g_wake_pipe[1] >= 0) (void)!::write(g_wake_pipe[1], &c, 1);
  errno = saved;
}

void on_resize_signal(int) {
  g_resize_count = g_resize_count + 1;
  wake_key_wait();
}

// Hang-up, termination, interrupt: noted only; the program ends at its next safe point.
void on_noted_end_signal(int sig) {
  EndRequest::note(sig);
  wake_key_wait();
}

// Suspend: noted only, so that the terminal is given back between two screen updates,
// never in the middle of one (see NcursesTerminal::take_signals).
void on_stop_signal(int) {
  g_continue_at_stop = g_continue_count;
  g_stop_count = g_stop_count + 1;
  wake_key_wait();
}

void on_continue_signal(int) {
  g_continue_count = g_continue_count + 1;
  wake_key_wait();
}

// Signals that end the program at once (faults, quit): async-signal-safe, raw bytes and
// tcsetattr only, the temporary files removed, then the signal again with its default
// action, so the program ends as the signal would have ended it (status, core dump).
void on_fatal_signal(int sig) {
  if (g_terminal_open) {
    g_terminal_open = 0;
    (void)!::write(STDOUT_FILENO, g_restore_bytes, g_restore_length);
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_termios);
  }
  remove_temporary_files();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void on_exit();

constexpr int kNotedEndSignals[] = {SIGTERM, SIGHUP, SIGINT};  // SIGINT: in raw mode Ctrl+C is a key
constexpr int kFatalSignals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
                                 SIGILL,  SIGTRAP, SIGSYS,  SIGUSR1, SIGUSR2, SIGALRM};

void set_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  ::sigaction(sig, &sa, nullptr);
}

// Installed before ncurses starts, so that it installs none of its own (it takes over
// SIGTSTP, SIGINT and SIGTERM only when they are left at their defaults). SIGPIPE is
// ignored: a print destination that goes away is a failed write, not the end.
void install_signal_handlers() {
  set_handler(SIGWINCH, on_resize_signal, SA_RESTART);
  for (int sig : kNotedEndSignals) set_handler(sig, on_noted_end_signal, SA_RESTART);
  set_handler(SIGTSTP, on_stop_signal, SA_RESTART);
  set_handler(SIGCONT, on_continue_signal, SA_RESTART);
  for (int sig : kFatalSignals) set_handler(sig, on_fatal_signal, 0);
  ::signal(SIGPIPE, SIG_IGN);
}

void reset_signal_handlers() {
  for (int sig : {SIGWINCH, SIGTSTP, SIGCONT, SIGPIPE}) ::signal(sig, SIG_DFL);
  for (int sig : kNotedEndSignals) ::signal(sig, SIG_DFL);
  for (int sig : kFatalSignals) ::signal(sig, SIG_DFL);
}

// The signals whose handlers change what the terminal back end holds, blocked while it
// takes the terminal or gives it back.
class BlockTerminalSignals {
 public:
  BlockTerminalSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH, SIGTERM, SIGHUP, SIGINT}) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockTerminalSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  BlockTerminalSignals(const BlockTerminalSignals&) = delete;
  BlockTerminalSignals& operator=(const BlockTerminalSignals&) = delete;

 private:
  sigset_t old_;
};

// Stops the process as SIGTSTP's default action does, unless a SIGCONT has come since
// the stop was asked for (continue_before_stop). The stop is made pending while SIGTSTP
// is blocked and only then is the SIGCONT count looked at: a SIGCONT sent after that
// look takes the pending stop away (the kernel drops pending stops on SIGCONT), so a
// stop never outlives the continue that was meant to end it. In an orphaned process
// group (no shell to continue it) the kernel drops the stop and this returns at once.
void stop_until_continued(sig_atomic_t continue_before_stop) {
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &tstp, &old);
  set_handler(SIGTSTP, SIG_DFL, 0);
  ::raise(SIGTSTP);
  if (g_continue_count != continue_before_stop) set_handler(SIGTSTP, SIG_IGN, 0);  // drops the pending stop
  ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // stops here; returns once continued
  set_handler(SIGTSTP, on_stop_signal, SA_RESTART);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Why the terminal named by TERM cannot show the screen, or "" when it can. Asked of
// terminfo before ncurses starts, which would end the program itself on an unknown type.
std::string terminal_type_problem() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0') return "unknown terminal type: TERM is not set";
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    if (status == 1) return std::string("the terminal type \"") + term + "\" (TERM) is a hardcopy terminal";
    if (status == -1) return "no terminfo database is installed";
    return std::string("unknown terminal type \"") + term + "\" (TERM)";
  }
  const bool addressable = !capability("cup").empty();
  del_curterm(cur_term);
  if (!addressable)
    return std::string("the terminal type \"") + term + "\" (TERM) cannot move the cursor; a full-screen terminal is needed";
  return {};
}

class NcursesTerminal final : public TerminalBackEnd,
                              public Console,
                              public Keyboard,
                              public Speaker,
                              public MouseDriver {
 public:
  ~NcursesTerminal() override { restore(); }

  // Empty when the terminal was taken; otherwise why not.
  std::string open();

  Console& console() override { return *this; }
  Keyboard& keyboard() override { return *this; }
  Speaker& speaker() override { return *this; }
  MouseDriver& mouse() override { return *this; }
  void restore() override;

  // Console.
  uint16_t equipment_word() override { return depth_ == ColourDepth::monochrome ? 0x0030 : 0x0020; }
  bool ega_present() override {
    return depth_ != ColourDepth::monochrome && depth_ != ColourDepth::ansi8;
  }
  void present(const VideoMemory& video) override;
  void suspend() override;

  // Keyboard.
  bool key_waiting(int timeout_ms) override;
  KeyEvent read_key() override;

  // Speaker: the bell, at most every kBellGapMs so a run of tones is one ring.
  void tone(int, int) override;

  // Mouse driver: the virtual pointer, brought up to date with the reports waiting.
  bool reset() override { return pointer_.reset(); }
  MouseState position_and_buttons() override;
  void set_position(int16_t x, int16_t y) override { pointer_.set_position(x, y); }
  void set_mickey_ratio(int16_t h, int16_t v) override { pointer_.set_mickey_ratio(h, v); }

 private:
  static constexpr int kBellGapMs = 200;

  void choose_colours();
  void build_glyphs();
  void build_restore_bytes();
  void write_own_modes();
  int pair_for(const CellStyle& s);
  // How an attribute is drawn, worked out once per attribute and blink switch: the
  // colour choice (a nearest-colour search on 256-colour terminals) is not per cell.
  struct AttrLook {
    attr_t attrs = A_NORMAL;
    int pair = 0;
    bool hidden = false;
    bool known = false;
  };
  const AttrLook& look_of(uint8_t attr, bool blink);
  void draw_cell(int index, const Cell& cell, bool blink);
  void place_cursor(const VideoMemory& video);
  // 80 x 24 is enough: one row of the screen is left off (rows_shown_from).
  bool large_enough() const { return LINES >= kScreenRows - 1 && COLS >= kScreenColumns; }
  int rows_shown_from(const VideoMemory& video) const;
  void wait_until_large_enough();
  void show_size_notice();
  // Acts on the signals noted since the last call: suspends, sets the terminal up again
  // after a continue, takes a new size. True when the screen must be drawn again.
  bool take_signals();
  void drain_wake_pipe();
  void stop_and_continue(sig_atomic_t continue_before_stop);
  // Gives the terminal back as at exit, but keeps ncurses' screen for enter_screen.
  void leave_screen();
  void enter_screen();
  void update_size();
  void redraw();
  // Reads what the terminal sent; keys typed while the screen cannot be shown are dropped.
  enum class Input { keep, drop };
  void read_input(Input what);
  void drop_pending_input();
  bool mouse_wanted() const;

  SCREEN* screen_ = nullptr;
  bool active_ = false;
  bool utf8_ = false;
  ColourDepth depth_ = ColourDepth::monochrome;
  bool decscusr_ = false;
  std::string cursor_shape_reset_;
  std::array<wchar_t, 256> glyphs_{};
  std::unordered_map<int64_t, int> pairs_;
  int next_pair_ = 1;
  std::array<AttrLook, 512> looks_{};  // by blink switch * 256 + attribute

  // What stdscr holds, so that present() touches only changed cells.
  std::array<Cell, kScreenColumns * kScreenRows> shown_{};
  bool shown_valid_ = false;
  bool shown_blink_ = true;
  int first_row_shown_ = 1;  // the screen row on the terminal's top row
  VideoMemory last_video_;
  bool have_video_ = false;
  int cursor_visibility_ = -1;
  int decscusr_shape_ = -1;

  KeyDecoder decoder_;
  bool mouse_on_ = false;  // the terminal was asked to report the mouse
  bool input_gone_ = false;  // standard input ended or failed: the terminal hung up
  sig_atomic_t resizes_seen_ = 0, stops_seen_ = 0, continues_seen_ = 0;
  TerminalMouse pointer_{false};
  bool mouse_reported_ = false;  // reports arrived during the current key wait
  int64_t last_bell_ms_ = -kBellGapMs;
};

std::string NcursesTerminal::open() {
  constexpr const char* kNoTerminal = "needs a terminal on standard input and output";
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return kNoTerminal;
  if (std::string problem = terminal_type_problem(); !problem.empty()) return problem;
  ::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  if (::tcgetattr(STDIN_FILENO, &g_saved_termios) != 0) return kNoTerminal;

  if (::pipe(g_wake_pipe) != 0) return "cannot make a pipe for signals";
  for (int fd : g_wake_pipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK | O_CLOEXEC);
  resizes_seen_ = g_resize_count;
  stops_seen_ = g_stop_count;
  continues_seen_ = g_continue_count;
  install_signal_handlers();
  BlockTerminalSignals blocked;  // a suspend waits until the terminal is set up

  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    reset_signal_handlers();
    for (int& fd : g_wake_pipe) {
      ::close(fd);
      fd = -1;
    }
    return kNoTerminal;
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  typeahead(-1);  // ncurses must not cut an update short because a key is pending
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  idlok(stdscr, FALSE);

  choose_colours();
  build_glyphs();
  decscusr_ = !capability("Ss").empty() || term_starts_with("xterm") ||
              term_starts_with("tmux") || term_starts_with("rxvt-unicode");
  cursor_shape_reset_ = capability("Se");
  if (cursor_shape_reset_.empty()) cursor_shape_reset_ = "\033[0 q";
  mouse_on_ = mouse_wanted();
  pointer_ = TerminalMouse(mouse_on_);
  write_own_modes();
  build_restore_bytes();

  active_ = true;
  g_open_terminal = this;
  g_terminal_open = 1;
  std::atexit(on_exit);
  return {};
}

void NcursesTerminal::choose_colours() {
  looks_ = {};  // a new palette: every attribute is looked up again
  const char* no_color = std::getenv("NO_COLOR");
  if ((no_color != nullptr && no_color[0] != '\0') || !has_colors()) {
    depth_ = ColourDepth::monochrome;
    return;
  }
  start_color();
  use_default_colors();  // pair 0 is the terminal's own colours: no colour reset after each update
  if (tigetflag(const_cast<char*>("RGB")) > 0 && COLORS >= 0x1000000) {
    depth_ = ColourDepth::direct;
  } else if (can_change_color() && COLORS >= 16) {
    // The 16 system colours take the VGA colours, each in the slot of its own hue (blue
    // in ANSI blue, brown in ANSI yellow): a change of colour is then ESC[3Xm or ESC[9Xm
    // rather than ESC[38;5;NNm, and a palette left behind (the program killed outright)
    // shows every colour in its own hue, as the Linux console does. ncurses puts the
    // palette back on exit (orig_colors), the signal restore bytes do too, and ncurses
    // sets it again after a suspend.
    depth_ = ColourDepth::redefinable;
    for (int pc = 0; pc < 16; ++pc) {
      const uint32_t rgb = kVgaPalette[static_cast<size_t>(pc)];
      // 0-255 to ncurses' 0-1000, rounded up so that the terminal gets the same byte back.
      auto scale = [](uint32_t v) { return static_cast<int>((v * 1000 + 254) / 255); };
      init_extended_color(ansi_slot(pc), scale(rgb >> 16), scale((rgb >> 8) & 0xFF), scale(rgb & 0xFF));
    }
  } else if (COLORS >= 256) {
    depth_ = ColourDepth::palette256;
  } else if (COLORS >= 16) {
    depth_ = ColourDepth::ansi16;
  } else if (COLORS >= 8) {
    depth_ = ColourDepth::ansi8;
  } else {
    depth_ = ColourDepth::monochrome;
  }
}

void NcursesTerminal::build_glyphs() {
  for (int ch = 0; ch < 256; ++ch) {
    const auto code = static_cast<uint8_t>(ch);
    const auto glyph = static_cast<wchar_t>(cp437_to_unicode(code));
    if (utf8_ && (glyph < 0x80 || ::wcwidth(glyph) == 1)) {
      glyphs_[code] = glyph;
    } else {
      glyphs_[code] = static_cast<wchar_t>(ascii_lookalike(code));
    }
  }
}

// What the terminal needs to be put back from a signal handler, where ncurses cannot be
// called: the same as endwin plus our own modes.
void NcursesTerminal::build_restore_bytes() {
  std::string s = capability("sgr0");
  if (depth_ == ColourDepth::redefinable) s += capability("oc");
  s += capability("cnorm");
  s += capability("rmcup");
  if (decscusr_) s += cursor_shape_reset_;
  if (term_starts_with("xterm")) s += "\033[?1036r";
  if (mouse_on_) s += kMouseOff;
  g_restore_length = std::min(s.size(), sizeof g_restore_bytes);
  std::memcpy(g_restore_bytes, s.data(), g_restore_length);
}

// xterm: let Alt+key send Esc and the key (saved and put back on exit); the mouse reports.
void NcursesTerminal::write_own_modes() {
  if (term_starts_with("xterm")) write_all(STDOUT_FILENO, "\033[?1036s\033[?1036h", 16);
  if (mouse_on_) write_all(STDOUT_FILENO, kMouseOn.data(), kMouseOn.size());
}

void NcursesTerminal::leave_screen() {
  curs_set(1);
  endwin();
  std::string tail;
  if (decscusr_) tail += cursor_shape_reset_;
  if (term_starts_with("xterm")) tail += "\033[?1036r";
  if (mouse_on_) tail += kMouseOff;
  std::fflush(stdout);
  write_all(STDOUT_FILENO, tail.data(), tail.size());
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_termios);
}

// After a stop: the shell may have changed the terminal's modes meanwhile, and those are
// the ones to go back to at exit. doupdate takes the program's modes and the alternate
// screen again.
void NcursesTerminal::enter_screen() {
  ::tcgetattr(STDIN_FILENO, &g_saved_termios);
  // The alternate screen is taken back while the cursor is still visible: a terminal
  // that saves the cursor's state with it would otherwise hide it again at exit.
  doupdate();
  write_own_modes();
  cursor_visibility_ = -1;
  decscusr_shape_ = -1;
  update_size();
  clearok(curscr, TRUE);
  shown_valid_ = false;
}

void NcursesTerminal::restore() {
  if (!active_) return;
  BlockTerminalSignals blocked;  // a suspend or continue now would find half a terminal
  active_ = false;
  g_terminal_open = 0;
  if (g_open_terminal == this) g_open_terminal = nullptr;
  leave_screen();
  delscreen(screen_);
  screen_ = nullptr;
  // The handlers go before the pipe they write to is closed. Signals that came meanwhile
  // stay blocked until here and then take their default action: the terminal is back.
  reset_signal_handlers();
  for (int& fd : g_wake_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void on_exit() {
  if (g_open_terminal != nullptr) g_open_terminal->restore();
}

int NcursesTerminal::pair_for(const CellStyle& s) {
  if (s.fg < 0 || s.bg < 0) return 0;
  const int64_t key = static_cast<int64_t>(s.fg) << 32 | static_cast<uint32_t>(s.bg);
  const auto it = pairs_.find(key);
  if (it != pairs_.end()) return it->second;
  if (next_pair_ >= COLOR_PAIRS) return 0;  // out of pairs: default colours
  const int pair = next_pair_++;
  init_extended_pair(pair, s.fg, s.bg);
  pairs_.emplace(key, pair);
  return pair;
}

const NcursesTerminal::AttrLook& NcursesTerminal::look_of(uint8_t attr, bool blink) {
  AttrLook& look = looks_[(blink ? 256u : 0u) + attr];
  if (look.known) return look;
  const CellStyle style = cell_style(attr, depth_, blink);
  look.attrs = A_NORMAL;
  if (style.bold) look.attrs |= A_BOLD;
  if (style.underline) look.attrs |= A_UNDERLINE;
  if (style.reverse) look.attrs |= A_REVERSE;
  look.pair = pair_for(style);
  look.hidden = style.hidden;
  look.known = true;
  return look;
}

void NcursesTerminal::draw_cell(int index, const Cell& cell, bool blink) {
  const AttrLook& look = look_of(cell.attr, blink);
  int pair = look.pair;
  const wchar_t text[2] = {look.hidden ? L' ' : glyphs_[cell.ch], L'\0'};
  cchar_t cc;
  setcchar(&cc, text, look.attrs, 0, &pair);
  // The bottom-right cell of a terminal exactly 80 x 25 returns ERR (the cursor cannot
  // advance) but is drawn.
  const int row = index / kScreenColumns + 1 - first_row_shown_;
  if (row >= 0 && row < LINES) mvwadd_wch(stdscr, row, index % kScreenColumns, &cc);
}

void NcursesTerminal::place_cursor(const VideoMemory& video) {
  const bool visible = video.cursor_shape != 0 && VideoMemory::in_range(video.cursor_x, video.cursor_y);
  int want = 0;
  if (visible) want = (video.cursor_shape == 2 && !decscusr_) ? 2 : 1;
  if (want != cursor_visibility_) {
    curs_set(want);
    cursor_visibility_ = want;
  }
  // A hidden cursor stays where the update leaves it: no move is sent for it.
  leaveok(stdscr, visible ? FALSE : TRUE);
  if (visible) wmove(stdscr, std::max(video.cursor_y - first_row_shown_, 0), video.cursor_x - 1);
}

// A terminal of 24 rows shows rows 2-25, the key-help line included, and leaves off the
// main window's top border; while a window stands on row 1 it shows rows 1-24.
int NcursesTerminal::rows_shown_from(const VideoMemory& video) const {
  return LINES >= kScreenRows || video.windows_on_row_1 > 0 ? 1 : 2;
}

void NcursesTerminal::present(const VideoMemory& video) {
  if (!active_) return;
  last_video_ = video;
  have_video_ = true;
  take_signals();
  if (!large_enough()) wait_until_large_enough();
  if (const int from = rows_shown_from(video); from != first_row_shown_) {
    first_row_shown_ = from;
    shown_valid_ = false;  // every row moves
  }
  const bool all = !shown_valid_ || shown_blink_ != video.blink;
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    const Cell& c = video.cells[static_cast<size_t>(i)];
    if (all || !(c == shown_[static_cast<size_t>(i)])) {
      draw_cell(i, c, video.blink);
      shown_[static_cast<size_t>(i)] = c;
    }
  }
  shown_valid_ = true;
  shown_blink_ = video.blink;
  place_cursor(video);
  wnoutrefresh(stdscr);
  doupdate();
  // Cursor shape: blinking underline (overtype) or blinking block (insert), as on a PC.
  const int shape = video.cursor_shape == 2 ? 1 : 3;
  if (decscusr_ && video.cursor_shape != 0 && shape != decscusr_shape_) {
    const std::string s = "\033[" + std::to_string(shape) + " q";
    write_all(STDOUT_FILENO, s.data(), s.size());
    decscusr_shape_ = shape;
  }
}

void NcursesTerminal::show_size_notice() {
  werase(stdscr);
  const std::string notice = "Please enlarge the terminal to at least 80 x 24 (it is " +
                             std::to_string(COLS) + " x " + std::to_string(LINES) + ")";
  // Wrapped at blanks, so the size it names stays readable on a narrow terminal.
  const size_t width = COLS > 1 ? static_cast<size_t>(COLS - 1) : 1;
  size_t start = 0;
  for (int row = 0; row < LINES && start < notice.size(); ++row) {
    size_t end = std::min(notice.size(), start + width);
    if (end < notice.size()) {
      const size_t blank = notice.rfind(' ', end);
      if (blank != std::string::npos && blank > start) end = blank;
    }
    mvwaddnstr(stdscr, row, 0, notice.c_str() + start, static_cast<int>(end - start));
    start = end;
    while (start < notice.size() && notice[start] == ' ') ++start;
  }
  curs_set(0);
  cursor_visibility_ = 0;
  wnoutrefresh(stdscr);
  doupdate();
  shown_valid_ = false;
}

// Keys typed under the notice are dropped: the user cannot see what they would do (an Esc
// and an Enter there would quit through the exit menu once the screen came back).
void NcursesTerminal::wait_until_large_enough() {
  bool waited = false;
  while (active_ && !large_enough() && !EndRequest::pending()) {
    waited = true;
    show_size_notice();
    struct pollfd p[2] = {{g_wake_pipe[0], POLLIN, 0}, {input_gone_ ? -1 : STDIN_FILENO, POLLIN, 0}};
    // A lost signal is caught by the next look at the size.
    if (::poll(p, 2, 500) > 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) read_input(Input::drop);
    take_signals();
    update_size();
  }
  if (waited) drop_pending_input();
}

void NcursesTerminal::drop_pending_input() {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  while (active_ && !input_gone_ && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) read_input(Input::drop);
}

void NcursesTerminal::drain_wake_pipe() {
  char buf[64];
  while (g_wake_pipe[0] >= 0 && ::read(g_wake_pipe[0], buf, sizeof buf) > 0) {
  }
}

bool NcursesTerminal::take_signals() {
  drain_wake_pipe();
  bool redraw = false;
  if (g_stop_count != stops_seen_) {
    stops_seen_ = g_stop_count;
    // A stop that a continue has answered already is over before it was acted on.
    const sig_atomic_t continue_at_stop = g_continue_at_stop;
    if (g_continue_count == continue_at_stop) {
      stop_and_continue(continue_at_stop);
      redraw = true;
    }
  }
  if (g_continue_count != continues_seen_) {
    // Stopped by someone else (SIGSTOP): the shell may have changed the terminal's modes.
    continues_seen_ = g_continue_count;
    if (!isendwin()) reset_prog_mode();
    write_own_modes();
    clearok(curscr, TRUE);
    shown_valid_ = false;
    redraw = true;
  }
  if (g_resize_count != resizes_seen_) {
    resizes_seen_ = g_resize_count;
    update_size();
    redraw = true;
  }
  return redraw;
}

void NcursesTerminal::stop_and_continue(sig_atomic_t continue_before_stop) {
  leave_screen();
  stop_until_continued(continue_before_stop);
  enter_screen();
  continues_seen_ = g_continue_count;
}

void NcursesTerminal::suspend() {
  if (!active_) return;
  stop_and_continue(g_continue_count);
  redraw();
}

void NcursesTerminal::update_size() {
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  if (ws.ws_row == LINES && ws.ws_col == COLS && shown_valid_) return;
  resize_term(ws.ws_row, ws.ws_col);
  // Redraw everything: the terminal may have reflowed or cleared its screen.
  werase(stdscr);
  clearok(curscr, TRUE);
  shown_valid_ = false;
  cursor_visibility_ = -1;
}

void NcursesTerminal::redraw() {
  if (have_video_) {
    const VideoMemory video = last_video_;
    present(video);  // waits there while the terminal is too small
  }
}

void NcursesTerminal::read_input(Input what) {
  uint8_t buf[4096];
  const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n > 0 && what == Input::drop) return;
  if (n > 0) {
    decoder_.feed(buf, static_cast<size_t>(n), steady_ms());
    std::deque<MouseReport>& reports = decoder_.mouse_reports();
    mouse_reported_ = mouse_reported_ || !reports.empty();
    for (const MouseReport& r : reports) pointer_.take(r);
    reports.clear();
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // The terminal is gone (end of input or an error): the program ends as on a hang-up,
  // at its next safe point.
  input_gone_ = true;
  EndRequest::note(SIGHUP);
}

// While the program is asked to end no key is waiting: keys typed meanwhile are ignored.
bool NcursesTerminal::key_waiting(int timeout_ms) {
  if (!active_ || EndRequest::pending()) return false;
  mouse_reported_ = false;
  const int64_t deadline = steady_ms() + (timeout_ms > 0 ? timeout_ms : 0);
  for (;;) {
    int64_t now = steady_ms();
    decoder_.flush_timeout(now);
    if (!decoder_.keys().empty()) return true;
    int64_t wait = deadline - now;
    if (decoder_.pending()) wait = std::min(wait, decoder_.deadline_ms() - now);
    if (wait < 0) wait = 0;
    struct pollfd p[2] = {{input_gone_ ? -1 : STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
    const int ready = ::poll(p, 2, static_cast<int>(wait));
    if (take_signals()) redraw();
    if (EndRequest::pending()) return false;
    if (ready > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) read_input(Input::keep);
    // Mouse reports end the wait before a key of the same read counts: the key wait asks
    // the mouse first, so movement made before the key is taken with it, not after it.
    if (mouse_reported_) return false;
    if (!decoder_.keys().empty()) return true;
    now = steady_ms();
    if (now >= deadline && !(decoder_.pending() && decoder_.deadline_ms() <= now)) {
      // Time is up; an Esc whose delay has run out still counts.
      decoder_.flush_timeout(now);
      return !decoder_.keys().empty();
    }
  }
}

// The terminal reports the mouse when terminfo knows its mouse sequence, unless the
// user turned the mouse off (BYTELORE_MOUSE=0).
bool NcursesTerminal::mouse_wanted() const {
  const char* setting = std::getenv("BYTELORE_MOUSE");
  if (setting != nullptr && std::strcmp(setting, "0") == 0) return false;
  return !capability("kmous").empty();
}

// With the terminal given back no release can come: no button counts as held.
MouseState NcursesTerminal::position_and_buttons() {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  if (active_ && !input_gone_ && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) read_input(Input::keep);
  MouseState state = pointer_.position_and_buttons();
  if (!active_) state.buttons = 0;
  return state;
}

KeyEvent NcursesTerminal::read_key() {
  while (!key_waiting(1000)) {
    if (!active_) return plain_key(0x1B);  // no terminal left to read from
    if (EndRequest::pending()) return {};  // none: the program ends at its next safe point
  }
  const KeyEvent e = decoder_.keys().front();
  decoder_.keys().pop_front();
  return e;
}

void NcursesTerminal::tone(int, int) {
  if (!active_) return;
  const int64_t now = steady_ms();
  if (now - last_bell_ms_ < kBellGapMs) return;
  last_bell_ms_ = now;
  ::beep();  // ncurses' bell; Speaker::beep would only come back here
}

}  // namespace

std::unique_ptr<TerminalBackEnd> open_terminal(std::string& why_not) {
  if (g_open_terminal != nullptr) {
    why_not = "the terminal is taken already";  // one terminal per process
    return nullptr;
  }
  auto terminal = std::make_unique<NcursesTerminal>();
  why_not = terminal->open();
  if (!why_not.empty()) return nullptr;
  return terminal;
}

std::unique_ptr<TerminalBackEnd> open_terminal() {
  std::string why_not;
  return open_terminal(why_not);
}

}  // namespace bl
