#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bl {
namespace {

std::string show(const std::string& bytes) {
  std::string out;
  char buf[8];
  for (unsigned char c : bytes) {
    if (c >= 0x21 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string show(const std::vector<KeyEvent>& keys) {
  std::string out;
  char buf[16];
  for (const KeyEvent& k : keys) {
    std::snprintf(buf, sizeof buf, "(%02X %02X)", k.char_code, k.scan_code);
    out += buf;
  }
  return out;
}

std::vector<KeyEvent> take(KeyDecoder& d) {
  std::vector<KeyEvent> out(d.keys().begin(), d.keys().end());
  d.keys().clear();
  return out;
}

// Feeds the bytes in one read at t = 1000 ms, then lets every delay pass.
std::vector<KeyEvent> decode(const std::string& bytes) {
  KeyDecoder d;
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1000);
  d.flush_timeout(1000 + KeyDecoder::kSequenceDelayMs);
  EXPECT_FALSE(d.pending()) << show(bytes);
  return take(d);
}

// Feeds the bytes one at a time, 1 ms apart (a slow link), then lets the delay pass.
std::vector<KeyEvent> decode_bytewise(const std::string& bytes) {
  KeyDecoder d;
  int64_t t = 1000;
  for (unsigned char c : bytes) d.feed(&c, 1, t++);
  d.flush_timeout(t + KeyDecoder::kSequenceDelayMs);
  return take(d);
}

struct Case {
  const char* terminal;
  std::string bytes;
  KeyEvent key;
};

const KeyEvent kEscKey = plain_key(0x1B);

// The sequences terminals really send for the keys the program uses.
const std::vector<Case> kSequences = {
    // Plain keys, whatever the terminal.
    {"any", "\r", plain_key(0x0D)},
    {"any", "\x7F", plain_key(0x08)},
    {"any", "\x08", plain_key(0x08)},
    {"any", "\t", plain_key(0x09)},
    {"any", "\x01", plain_key(0x01)},
    {"any", "\x1A", plain_key(0x1A)},
    {"any", "a", plain_key('a')},
    {"any", "~", plain_key('~')},
    {"any", std::string(1, '\0'), extended_key(0x03)},
    // xterm, VTE (GNOME), tmux and screen: F1-F4 as SS3, F5-F10 as CSI n ~.
    {"xterm", "\x1BOP", extended_key(scan::F1)},
    {"xterm", "\x1BOQ", extended_key(scan::F2)},
    {"xterm", "\x1BOR", extended_key(scan::F3)},
    {"xterm", "\x1BOS", extended_key(scan::F4)},
    {"xterm", "\x1B[15~", extended_key(scan::F5)},
    {"xterm", "\x1B[17~", extended_key(scan::F6)},
    {"xterm", "\x1B[18~", extended_key(scan::F7)},
    {"xterm", "\x1B[19~", extended_key(scan::F8)},
    {"xterm", "\x1B[20~", extended_key(scan::F9)},
    {"xterm", "\x1B[21~", extended_key(scan::F10)},
    {"xterm", "\x1B[15;2~", extended_key(scan::ShiftF5)},
    {"xterm", "\x1B[1;2P", extended_key(0x54)},  // Shift+F1
    {"xterm", "\x1B[1;5P", extended_key(0x5E)},  // Ctrl+F1
    {"xterm", "\x1B[1;3P", extended_key(0x68)},  // Alt+F1
    {"xterm", "\x1B[A", extended_key(scan::Up)},
    {"xterm", "\x1B[B", extended_key(scan::Down)},
    {"xterm", "\x1B[C", extended_key(scan::Right)},
    {"xterm", "\x1B[D", extended_key(scan::Left)},
    {"xterm", "\x1BOA", extended_key(scan::Up)},  // application cursor mode
    {"xterm", "\x1BOD", extended_key(scan::Left)},
    {"xterm", "\x1B[H", extended_key(scan::Home)},
    {"xterm", "\x1B[F", extended_key(scan::End)},
    {"xterm", "\x1BOH", extended_key(scan::Home)},
    {"xterm", "\x1BOF", extended_key(scan::End)},
    {"xterm", "\x1B[5~", extended_key(scan::PgUp)},
    {"xterm", "\x1B[6~", extended_key(scan::PgDn)},
    {"xterm", "\x1B[2~", extended_key(scan::Ins)},
    {"xterm", "\x1B[3~", extended_key(scan::Del)},
    {"xterm", "\x1B[1;5H", extended_key(scan::CtrlHome)},
    {"xterm", "\x1B[1;5F", extended_key(scan::CtrlEnd)},
    {"xterm", "\x1B[2;5~", extended_key(scan::CtrlIns)},
    {"xterm", "\x1B[1;5D", extended_key(0x73)},  // Ctrl+Left
    {"xterm", "\x1B[1;2A", extended_key(scan::Up)},  // Shift+Up is Up on a PC
    {"xterm", "\x1B[1;3B", extended_key(0xA0)},  // Alt+Down
    {"xterm", "\x1B[Z", extended_key(0x0F)},     // Shift+Tab
    {"old xterm", "\x1BO5H", extended_key(scan::CtrlHome)},
    {"kitty", "\x1B[100;3u", extended_key(scan::AltD)},
    {"xterm", "\x1B[27;5;105~", plain_key(0x09)},  // modifyOtherKeys Ctrl+I
    // tmux and screen: Home and End as VT220 Find and Select.
    {"tmux", "\x1B[1~", extended_key(scan::Home)},
    {"tmux", "\x1B[4~", extended_key(scan::End)},
    // The Linux console.
    {"linux", "\x1B[[A", extended_key(scan::F1)},
    {"linux", "\x1B[[B", extended_key(scan::F2)},
    {"linux", "\x1B[[C", extended_key(scan::F3)},
    {"linux", "\x1B[[D", extended_key(scan::F4)},
    {"linux", "\x1B[[E", extended_key(scan::F5)},
    {"linux", "\x1B[28~", extended_key(scan::ShiftF5)},
    {"linux", "\x1B[25~", extended_key(0x56)},  // Shift+F3
    {"linux", "\x1B[34~", extended_key(0x5D)},  // Shift+F10
    {"linux", "\x1B[23~", extended_key(0x85)},  // F11
    // rxvt.
    {"rxvt", "\x1B[11~", extended_key(scan::F1)},
    {"rxvt", "\x1B[12~", extended_key(scan::F2)},
    {"rxvt", "\x1B[13~", extended_key(scan::F3)},
    {"rxvt", "\x1B[14~", extended_key(scan::F4)},
    {"rxvt", "\x1B[7~", extended_key(scan::Home)},
    {"rxvt", "\x1B[8~", extended_key(scan::End)},
    {"rxvt", "\x1B[7^", extended_key(scan::CtrlHome)},
    {"rxvt", "\x1B[8^", extended_key(scan::CtrlEnd)},
    {"rxvt", "\x1B[2^", extended_key(scan::CtrlIns)},
    {"rxvt", "\x1B[11^", extended_key(0x5E)},  // Ctrl+F1
    {"rxvt", "\x1B[2$", extended_key(scan::Ins)},  // Shift+Ins
    {"rxvt", "\x1B[15$", extended_key(scan::ShiftF5)},
    {"rxvt", "\x1BOd", extended_key(0x73)},  // Ctrl+Left
    {"rxvt", "\x1B[a", extended_key(scan::Up)},  // Shift+Up
    {"rxvt", "\x1B\x1B[A", extended_key(0x98)},    // Alt+Up: Esc before the key's sequence
    {"rxvt", "\x1B\x1B[6~", extended_key(0xA1)},   // Alt+PgDn
    {"rxvt", "\x1B\x1B[11~", extended_key(0x68)},  // Alt+F1
    {"rxvt", "\x1B\x1BOd", extended_key(0x9B)},    // Alt+Ctrl+Left is Alt+Left
    {"xterm", "\x1B[27;5;64~", extended_key(0x03)},  // Ctrl+@ in modifyOtherKeys
    {"kitty", "\x1B[64;5u", extended_key(0x03)},
    // Alt+key: Esc and the character.
    {"any", "\x1B" "d", extended_key(scan::AltD)},
    {"any", "\x1B" "D", extended_key(scan::AltD)},
    {"any", "\x1Br", extended_key(scan::AltR)},
    {"any", "\x1Bu", extended_key(scan::AltU)},
    {"any", "\x1Bv", extended_key(scan::AltV)},
    {"any", "\x1B" "e", extended_key(scan::AltE)},
    {"any", "\x1Bp", extended_key(scan::AltP)},
    {"any", "\x1Bx", extended_key(scan::AltX)},
    {"any", "\x1Bq", extended_key(0x10)},
    {"any", "\x1Bm", extended_key(0x32)},
    {"any", "\x1B" "1", extended_key(0x78)},
    {"any", "\x1B" "0", extended_key(0x81)},
    {"any", "\x1B" "=", extended_key(0x83)},
    {"any", "\x1B" "O", extended_key(0x18)},  // Alt+O alone, after the delay
    // UTF-8 text becomes code page 437.
    {"any", "\xC3\xA9", plain_key(0x82)},       // é
    {"any", "\xC3\x87", plain_key(0x80)},       // Ç
    {"any", "\xE2\x96\x91", plain_key(0xB0)},   // ░
    {"any", "\xC2\xA0", plain_key(0xFF)},       // no-break space
    // Esc alone, once the delay has passed.
    {"any", "\x1B", kEscKey},
};

TEST(KeyDecoder, RealSequencesGiveTheirPcKey) {
  for (const Case& c : kSequences) {
    const std::vector<KeyEvent> want = {c.key};
    EXPECT_EQ(show(decode(c.bytes)), show(want)) << c.terminal << " " << show(c.bytes);
    EXPECT_EQ(show(decode_bytewise(c.bytes)), show(want))
        << c.terminal << " byte by byte " << show(c.bytes);
  }
}

TEST(KeyDecoder, SequencesInOneReadComeOutInOrder) {
  const std::string all = "\x1BOP\x1B[15;2~x\x1B[[E\x1B" "d\r";
  EXPECT_EQ(show(decode(all)), show(std::vector<KeyEvent>{
                                   extended_key(scan::F1), extended_key(scan::ShiftF5),
                                   plain_key('x'), extended_key(scan::F5),
                                   extended_key(scan::AltD), plain_key(0x0D)}));
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder d;
  const uint8_t esc = 0x1B;
  d.feed(&esc, 1, 1000);
  EXPECT_TRUE(d.keys().empty());
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(d.deadline_ms(), 1000 + KeyDecoder::kEscapeDelayMs);
  d.flush_timeout(1000 + KeyDecoder::kEscapeDelayMs - 1);
  EXPECT_TRUE(d.keys().empty());
  d.flush_timeout(1000 + KeyDecoder::kEscapeDelayMs);
  EXPECT_EQ(show(take(d)), show(std::vector<KeyEvent>{kEscKey}));
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, EscFollowedInTimeIsAPrefixLateIsAKey) {
  const uint8_t esc = 0x1B, d_key = 'd';
  {
    KeyDecoder d;  // 'd' 10 ms after Esc: Alt+D
    d.feed(&esc, 1, 1000);
    d.feed(&d_key, 1, 1010);
    EXPECT_EQ(show(take(d)), show(std::vector<KeyEvent>{extended_key(scan::AltD)}));
  }
  {
    KeyDecoder d;  // 'd' 40 ms after Esc, without a poll in between: Esc then 'd'
    d.feed(&esc, 1, 1000);
    d.feed(&d_key, 1, 1040);
    EXPECT_EQ(show(take(d)), show(std::vector<KeyEvent>{kEscKey, plain_key('d')}));
  }
  {
    KeyDecoder d;  // Esc Esc: two Esc keys
    const uint8_t two[] = {0x1B, 0x1B};
    d.feed(two, 2, 1000);
    d.flush_timeout(1100);
    EXPECT_EQ(show(take(d)), show(std::vector<KeyEvent>{kEscKey, kEscKey}));
  }
}

TEST(KeyDecoder, SplitSequenceJoinsAcrossReads) {
  KeyDecoder d;
  const std::string a = "\x1B[1", b = "5;2~";
  d.feed(reinterpret_cast<const uint8_t*>(a.data()), a.size(), 1000);
  EXPECT_TRUE(d.keys().empty());
  d.feed(reinterpret_cast<const uint8_t*>(b.data()), b.size(), 1005);
  EXPECT_EQ(show(take(d)), show(std::vector<KeyEvent>{extended_key(scan::ShiftF5)}));
}

// Past "Esc [" and one more byte the sequence is no Alt+[ any more: a mouse report split
// by a slow link waits for its end instead of turning into typed keys.
TEST(KeyDecoder, AStartedSequenceWaitsLongerForItsEnd) {
  KeyDecoder d;
  const std::string a = "\x1B[<35;4", b = "2;13M";
  d.feed(reinterpret_cast<const uint8_t*>(a.data()), a.size(), 1000);
  d.flush_timeout(1000 + KeyDecoder::kEscapeDelayMs * 4);
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(d.deadline_ms(), 1000 + KeyDecoder::kSequenceDelayMs);
  d.feed(reinterpret_cast<const uint8_t*>(b.data()), b.size(), 1000 + KeyDecoder::kEscapeDelayMs * 4);
  EXPECT_TRUE(take(d).empty()) << "no stray keys";
  ASSERT_EQ(d.mouse_reports().size(), 1u);
  EXPECT_EQ(d.mouse_reports()[0], (MouseReport{35, 42, 13, true}));

  // Esc [ alone may still be Alt+[: the short delay decides it.
  KeyDecoder alt;
  alt.feed(reinterpret_cast<const uint8_t*>("\x1B["), 2, 1000);
  alt.flush_timeout(1000 + KeyDecoder::kEscapeDelayMs);
  EXPECT_FALSE(alt.pending());
}

TEST(KeyDecoder, UnusableInputIsSwallowedWhole) {
  const std::vector<std::string> garbage = {
      "\x1B[99~",          // unknown key number
      "\x1B[?1;2c",        // a device attributes reply
      "\x1B[1;5E",         // keypad 5
      "\x1B[200~",         // bracketed paste start
      "\x1B[I",            // focus in
      "\x1B[M !!",         // X10 mouse report with its three bytes
      "\xE2\x82\xAC",      // € has no code page 437 code
      "\xE2\x98\xBA",      // ☺ would pose as Ctrl+A
      "\x80\xBF\xFE\xFF",  // stray bytes
      "\xC3",              // a cut-off UTF-8 character
      "\x1B[1;5",          // a cut-off sequence
      "\x1B[" + std::string(200, '1') + "~",  // an endless parameter
  };
  for (const std::string& g : garbage) {
    EXPECT_EQ(show(decode(g)), "") << show(g);
    EXPECT_EQ(show(decode_bytewise(g)), "") << "byte by byte " << show(g);
  }
  // A sequence broken by a control byte is dropped; the control byte still counts.
  EXPECT_EQ(show(decode("\x1B[1;\r")), show(std::vector<KeyEvent>{plain_key(0x0D)}));
  // Text after garbage is intact.
  EXPECT_EQ(show(decode("\x1B[99~ab")), show(std::vector<KeyEvent>{plain_key('a'), plain_key('b')}));
}

TEST(KeyDecoder, SgrMouseReportsGoToTheirOwnQueue) {
  KeyDecoder d;
  const std::string s = "\x1B[<0;12;5M\x1B[<0;12;5mz\x1B[<35;80;25M";
  d.feed(reinterpret_cast<const uint8_t*>(s.data()), s.size(), 1000);
  EXPECT_EQ(show(take(d)), show(std::vector<KeyEvent>{plain_key('z')}));
  ASSERT_EQ(d.mouse_reports().size(), 3u);
  EXPECT_EQ(d.mouse_reports()[0], (MouseReport{0, 12, 5, true}));
  EXPECT_EQ(d.mouse_reports()[1], (MouseReport{0, 12, 5, false}));
  EXPECT_EQ(d.mouse_reports()[2], (MouseReport{35, 80, 25, true}));
}

// One key per notch, among typed keys in the order sent; with Shift, Ctrl or Alt held
// too. The sideways wheel, the extra buttons and a wheel "release" give nothing.
TEST(KeyDecoder, AWheelNotchIsOneUpOrDownKey) {
  KeyDecoder d;
  const std::string s = "\x1B[<64;12;5Ma\x1B[<65;12;5M\x1B[<65;12;5M\x1B[<68;1;1M\x1B[<81;1;1M"
                        "\x1B[<66;1;1M\x1B[<67;1;1M\x1B[<192;1;1M\x1B[<65;1;1m\x1B[<96;1;1M";
  d.feed(reinterpret_cast<const uint8_t*>(s.data()), s.size(), 1000);
  const KeyEvent up = extended_key(scan::Up), down = extended_key(scan::Down);
  EXPECT_EQ(show(take(d)), show(std::vector<KeyEvent>{up, plain_key('a'), down, down, up, down}));
  EXPECT_EQ(d.mouse_reports().size(), 10u) << "the reports still carry the pointer's place";
}

// What no terminal sends is no report: a sign, a button code beyond its byte.
TEST(KeyDecoder, MalformedMouseReportsAreDropped) {
  for (const std::string s : {"\x1B[<-5;1;1M", "\x1B[<999999999999;41;13M", "\x1B[<256;1;1M", "\x1B[<0;1M",
                              "\x1B[<0;0;5M", "\x1B[<0:1;2;3M", "\x1B[<64;1;1;1M"}) {
    SCOPED_TRACE(::testing::PrintToString(s));
    KeyDecoder d;
    d.feed(reinterpret_cast<const uint8_t*>(s.data()), s.size(), 1000);
    d.flush_timeout(2000);
    EXPECT_EQ(show(take(d)), show(std::vector<KeyEvent>{}));
    EXPECT_TRUE(d.mouse_reports().empty());
  }
}

TEST(KeyDecoder, AltScanCodesFollowThePcKeyboard) {
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const int16_t first[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; rows[r][i]; ++i)
      EXPECT_EQ(alt_scan_code(static_cast<uint8_t>(rows[r][i])), first[r] + i) << rows[r][i];
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(alt_scan_code(static_cast<uint8_t>('0' + i)), 0x77 + i);
}

}  // namespace
}  // namespace bl
