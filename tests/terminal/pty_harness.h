#pragma once
// PtyHarness: runs a program in a pseudo-terminal and reads its screen back through a
// terminal emulator (libvterm), for end-to-end tests of the terminal back end and of
// the whole program.
//
//   PtyHarness pty;
//   ASSERT_TRUE(pty.start({BYTELORE_PATH, "/tmp/file"}));      // 100 x 30, xterm-256color
//   ASSERT_TRUE(pty.wait_for_text("setUp"));                   // UTF-8, anywhere on screen
//   pty.send("\x1BOP");                                        // the bytes xterm sends for F1
//   pty.wait_quiet();                                          // until 150 ms without output
//   EXPECT_EQ(pty.row_text(0).substr(0, 9), "...");            // row 0 is the top row
//   TermCell c = pty.cell(0, 0);                               // glyph, RGB colours, bold ...
//   pty.send("\x1Bx");  ASSERT_TRUE(pty.wait_exit());          // Alt+X, then the exit status
//   EXPECT_TRUE(pty.cursor_visible()); EXPECT_FALSE(pty.alt_screen());
//
// Rows and columns here are the terminal's, 0-based. The emulator behaves as xterm: it
// answers device queries, keeps the alternate screen, has xterm's default 256-colour
// palette and follows palette changes (OSC 4 / OSC 104), so cell colours are the RGB
// values an xterm user would see.
// Everything runs on the calling thread: the screen only changes inside the wait_*,
// pump and send calls.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace bl::test {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::string to_string(const Rgb& c);  // "#RRGGBB", for failure messages

struct TermCell {
  char32_t ch = U' ';  // first code point of the cell; blank for an empty cell
  std::string text;    // the cell's characters as UTF-8 (" " when empty)
  int width = 1;       // 2 for the left half of a wide character
  Rgb fg, bg;          // as RGB after the palette
  bool default_fg = false, default_bg = false;
  bool bold = false, underline = false, blink = false, reverse = false;
};

// A folder of this test process's own (for the program under test), made at first use
// and removed when the process ends. Under ctest every test runs in a process of its
// own, so tests never share it.
const std::string& process_folder();

class PtyHarness {
 public:
  struct Options {
    int rows = 30;
    int cols = 100;
    std::string term = "xterm-256color";
    // Extra environment entries "NAME=VALUE"; "NAME" alone removes the variable.
    std::vector<std::string> env;

    static Options sized(int rows, int cols) {
      Options o;
      o.rows = rows;
      o.cols = cols;
      return o;
    }
  };

  PtyHarness();
  ~PtyHarness();  // kills the child if it still runs
  PtyHarness(const PtyHarness&) = delete;
  PtyHarness& operator=(const PtyHarness&) = delete;

  // Starts argv[0] (a path) on a fresh terminal. LC_ALL is C.UTF-8 unless env sets it;
  // HOME is home() and BLOR is unset, so that nothing of the user's own settings or
  // state is read or written.
  bool start(const std::vector<std::string>& argv);
  bool start(const std::vector<std::string>& argv, const Options& options);

  // Bytes as the terminal would send them for typed keys.
  void send(std::string_view bytes);
  // How many sent bytes wait in the program's terminal, not read yet. A byte just sent
  // may take a moment to arrive there (the kernel hands it on asynchronously).
  int unread_input() const;
  // Reads the program's output for up to timeout_ms (returns early once some arrived).
  void pump(int timeout_ms);
  // Waits, reading the program's output, until done() holds; false when it never did.
  bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);
  // Waits until the screen shows the text (UTF-8) somewhere / on the row; until it
  // shows it nowhere.
  bool wait_for_text(std::string_view utf8, int timeout_ms = 5000);
  bool wait_for_row(int row, std::string_view utf8, int timeout_ms = 5000);
  bool wait_for_text_gone(std::string_view utf8, int timeout_ms = 5000);
  // Waits until the terminal has rung its bell at least n times in all.
  bool wait_for_bells(int n, int timeout_ms = 5000);
  // Waits until the program has written nothing for quiet_ms.
  void wait_quiet(int quiet_ms = 150, int timeout_ms = 5000);
  // Waits for the program to end; true when it did.
  bool wait_exit(int timeout_ms = 5000);

  // Changes the terminal's size (the program gets SIGWINCH).
  void resize(int rows, int cols);

  // The screen.
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  std::string row_text(int row) const;  // UTF-8, trailing blanks removed
  std::string screen_text() const;      // all rows, each ended by '\n'
  TermCell cell(int row, int col) const;
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }

  // The terminal's modes and what the program did to the terminal itself.
  bool cursor_visible() const { return cursor_visible_; }
  bool cursor_blink() const { return cursor_blink_; }
  int cursor_shape() const { return cursor_shape_; }  // 1 block, 2 underline, 3 bar
  bool alt_screen() const { return alt_screen_; }
  int mouse_mode() const { return mouse_mode_; }      // 0 none
  const std::string& title() const { return title_; }
  int bell_count() const { return bell_count_; }
  // The colour of a palette entry (0-255) as the program left it.
  Rgb palette(int index) const { return palette_[static_cast<size_t>(index)]; }
  // Every byte the program wrote, in order.
  const std::string& output() const { return output_; }

  // The child.
  pid_t pid() const { return pid_; }
  // The child's HOME, a fresh folder removed with the harness; its state folder
  // (XDG_STATE_HOME) is home()/state. Options::env may name others.
  const std::string& home() const { return home_; }
  bool exited() const { return exited_; }
  int exit_code() const { return exit_code_; }      // -1 when killed by a signal
  int exit_signal() const { return exit_signal_; }  // 0 when it exited
  void kill_child(int sig);

 private:
  friend struct PtyCallbacks;  // libvterm's callbacks, in the .cpp
  void reap(bool block);
  void handle_osc(std::string_view command);
  void set_palette(int index, Rgb c);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  int rows_ = 0, cols_ = 0;
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_visible_ = true, cursor_blink_ = false, alt_screen_ = false;
  int cursor_shape_ = 1, mouse_mode_ = 0, bell_count_ = 0;
  std::string title_;
  std::string output_;
  std::vector<Rgb> palette_;  // xterm's 256 colours, as changed by the program
  bool exited_ = false;
  int exit_code_ = -1, exit_signal_ = 0;
  std::string home_;
};

}  // namespace bl::test
