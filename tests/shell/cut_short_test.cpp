// Abort at the hard-error prompt in the middle of a change, a signal that asks the program
// to end (at a key wait, or while the prompt waits), and Ctrl+Z: through the whole program
// on the test platform, with faults injected below it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <functional>
#include <random>
#include <string>

#include "platform/end_request.h"
#include "platform/fake/faulty_dos.h"
#include "shell/program.h"
#include "support/test_platform.h"

namespace bl::test {
namespace {

// Calls `on_read` before every key the program takes from the keyboard itself.
struct WatchedKeyboard final : Keyboard {
  explicit WatchedKeyboard(Keyboard& k) : keys(k) {}
  bool key_waiting(int timeout_ms) override { return keys.key_waiting(timeout_ms); }
  KeyEvent read_key() override {
    if (on_read && on_read()) return {};
    return keys.read_key();
  }
  Keyboard& keys;
  std::function<bool()> on_read;  // true: no key is read (the signal came instead)
};

// The program over a FaultyDos on real files.
struct Session {
  Session() {
    tp->keyboard.idle_limit_ms = 0;
    tp->keyboard.push_char(' ');  // the message about the missing help file
  }

  std::string data(size_t n) const {
    std::mt19937 random(5);
    std::string s(n, ' ');
    for (char& c : s) c = static_cast<char>('a' + random() % 26);
    return s;
  }
  bool prompt_shown() { return row_text(program.ui().video, 25).find("NOT READY") != std::string::npos; }
  int run() { return program.run({"/G0", "/Fdata.bin"}); }

  std::unique_ptr<TestPlatform> tp = TestPlatform::with_files();
  FaultyDos faulty{tp->dos()};
  WatchedKeyboard keyboard{tp->keyboard};
  Platform platform{tp->console, keyboard, tp->mouse, faulty, tp->clock, tp->speaker, tp->state_files.get()};
  Program program{platform};
};

// The signal note is process-wide: every test starts and ends without one.
struct CutShortTest : ::testing::Test, Session {
  CutShortTest() { EndRequest::clear(); }
  ~CutShortTest() override { EndRequest::clear(); }
};

struct LongChange {
  const char* name;
  std::function<void(ScriptedKeyboard&)> keys;  // from the main menu up to the change's start
  std::function<std::string(std::string)> after;
};

const LongChange kLongChanges[] = {
    {"Insert Block",
     [](ScriptedKeyboard& k) {
       k.push_text("EF");
       k.push_scan(scan::Ins);
       k.push_scan(scan::CtrlEnd);
       k.push_text("100\r");
     },
     [](std::string s) { return s.insert(0, 100, '\0'); }},
    {"Delete Block",
     [](ScriptedKeyboard& k) {
       k.push_text("EF");
       k.push_scan(scan::Del);
       k.push_scan(scan::CtrlEnd);
       k.push_text("100\r");
     },
     [](std::string s) { return s.erase(0, 100); }},
    {"Upper case", [](ScriptedKeyboard& k) { k.push_text("EGU"); },
     [](std::string s) {
       for (char& c : s) c = static_cast<char>(c - 'a' + 'A');
       return s;
     }},
};

// A write that keeps failing in the middle of a change, Abort: the change is noted as cut
// short with the state it left, the quit closes the file, and a file left part-way makes
// the status 1 with words that say so.
TEST_F(CutShortTest, AbortInTheMiddleOfAChangeSaysHowTheFileIsLeft) {
  for (const LongChange& change : kLongChanges) {
    SCOPED_TRACE(change.name);
    Session t;
    const std::string before = t.data(3 << 20);
    const std::string after = change.after(before);
    t.tp->dir->write("data.bin", before);
    change.keys(t.tp->keyboard);
    t.faulty.fail(FaultyDos::Op::write, 1, EIO, 1000);
    t.tp->keyboard.push_char('a');
    const int status = t.run();
    ASSERT_TRUE(t.program.current_file().cut_short().has_value());
    const CutShort& cut = *t.program.current_file().cut_short();
    EXPECT_NE(cut.change.find(change.name == std::string("Upper case") ? "Upper" : change.name), std::string::npos)
        << cut.change;
    EXPECT_FALSE(t.program.current_file().is_open()) << "program_quit closed the file";
    EXPECT_EQ(t.program.end_signal(), 0);
    const std::string on_disk = t.tp->dir->read("data.bin");
    switch (cut.left) {
      case LeftAs::before:
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(on_disk == before);
        break;
      case LeftAs::after:
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(on_disk == after);
        break;
      case LeftAs::part_way:
        EXPECT_EQ(status, 1);
        EXPECT_NE(t.program.last_word().find("part-way"), std::string::npos) << t.program.last_word();
        break;
      case LeftAs::journal_kept:
        EXPECT_EQ(status, 1);
        EXPECT_NE(t.program.last_word().find("next start"), std::string::npos) << t.program.last_word();
        break;
    }
    EXPECT_NE(t.program.last_word().find("DATA.BIN"), std::string::npos) << t.program.last_word();
  }
}

// Abort where no change is running (a read) leaves nothing to say: status 0.
TEST_F(CutShortTest, AbortOutsideAChangeEndsWithStatusZeroAndNoWord) {
  tp->dir->write("data.bin", data(10000));
  tp->keyboard.push_char('V');
  faulty.fail(FaultyDos::Op::read, 1, EIO, 1000);
  tp->keyboard.push_char('a');
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(faulty.failures(), 1);
  EXPECT_FALSE(program.current_file().cut_short().has_value());
  EXPECT_TRUE(program.last_word().empty()) << program.last_word();
  EXPECT_TRUE(program.quit_requested());
}

// A signal while the prompt waits answers Abort for the user: the run ends, carrying the
// signal, and no further key is read.
TEST_F(CutShortTest, ASignalWhileThePromptWaitsIsAbort) {
  const std::string before = data(3 << 20);
  tp->dir->write("data.bin", before);
  kLongChanges[0].keys(tp->keyboard);
  faulty.fail(FaultyDos::Op::write, 3, EIO, 1000);
  tp->keyboard.push_char('r');  // never read: the signal answers first
  keyboard.on_read = [&] {
    if (!prompt_shown()) return false;
    EndRequest::note(SIGTERM);
    return true;
  };
  const int status = run();
  EXPECT_EQ(program.end_signal(), SIGTERM);
  ASSERT_TRUE(program.current_file().cut_short().has_value());
  const LeftAs left = program.current_file().cut_short()->left;
  EXPECT_EQ(status, left == LeftAs::part_way || left == LeftAs::journal_kept ? 1 : 0);
  EXPECT_NE(program.last_word().find("asked to end"), std::string::npos) << program.last_word();
  EXPECT_EQ(tp->keyboard.pending(), 1u) << "the R was never read";
  EXPECT_EQ(faulty.failures(), 1) << "one attempt: no retry after the signal";
}

// A signal noted while the program waits for a key ends the run at that wait: the keys
// typed after it are never taken, and nothing is cut short.
TEST_F(CutShortTest, ASignalAtAKeyWaitEndsTheRunThere) {
  tp->dir->write("data.bin", data(1000));
  tp->keyboard.push_text("V");
  tp->keyboard.push_scan(scan::F10);
  int reads = 0;
  keyboard.on_read = [&] {
    if (++reads == 2) EndRequest::note(SIGHUP);  // after the help message's key
    return false;
  };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(program.end_signal(), SIGHUP);
  EXPECT_TRUE(program.quit_requested()) << "the quit ran: the file is closed";
  EXPECT_FALSE(program.current_file().is_open());
  EXPECT_FALSE(program.current_file().cut_short().has_value());
  EXPECT_EQ(tp->keyboard.pending(), 1u) << "F10 was never taken";
}

// Ctrl+Z suspends wherever it is no data; typed as a character in edit mode or on the
// search dialog's character line it is the byte 1Ah.
TEST_F(CutShortTest, CtrlZSuspendsExceptWhereItIsData) {
  struct Case {
    const char* where;
    std::vector<std::string> options;
    std::function<void(ScriptedKeyboard&)> keys;  // Ctrl+Z typed among them
    int suspends;
    std::string file_after;
  };
  const Case cases[] = {
      {"main menu", {}, [](ScriptedKeyboard& k) { k.push_char(0x1A); }, 1, "abc"},
      {"edit mode, characters",
       {"/HN"},
       [](ScriptedKeyboard& k) {
         k.push_text("EF\x1A");
         k.push_scan(scan::F10);
         k.push_char('W');
       },
       0, "\x1A" "bc"},
      {"edit mode, hexadecimal",
       {"/HY"},
       [](ScriptedKeyboard& k) {
         k.push_text("EF\x1A");
         k.push_scan(scan::F10);
       },
       1, "abc"},
      {"search dialog, characters",
       {"/HN"},
       [](ScriptedKeyboard& k) {
         k.push_text("V");
         k.push_scan(scan::F4);
         k.push_char(0x1A);
         k.push_scan(scan::F10);
       },
       0, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Session t;
    t.tp->dir->write("data.bin", "abc");
    c.keys(t.tp->keyboard);
    std::vector<std::string> args{"/G0", "/Fdata.bin"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_THROW(t.program.run(args), ScriptExhausted);
    EXPECT_EQ(t.tp->console.suspend_count, c.suspends);
    EXPECT_EQ(t.tp->dir->read("data.bin"), c.file_after);
    if (std::string(c.where) == "search dialog, characters") {
      EXPECT_EQ(t.program.settings().search_string, "\x1A");
    }
  }
}

}  // namespace
}  // namespace bl::test
