#include "platform/key_decoder.h"

#include "platform/cp437.h"

namespace bl {
namespace {

constexpr uint8_t kEsc = 0x1B;
// A CSI longer than this is garbage: the rest of it is dropped up to its final byte.
constexpr size_t kMaxSequence = 64;

// Modifier bits of the xterm parameter (parameter value - 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// The navigation block, in the order of the tables below.
enum Nav { kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel, kNavKeys };
constexpr uint8_t kNavPlain[kNavKeys] = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};
constexpr uint8_t kNavCtrl[kNavKeys] = {0x77, 0x8D, 0x84, 0x73, 0x74, 0x75, 0x91, 0x76, 0x92, 0x93};
constexpr uint8_t kNavAlt[kNavKeys] = {0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3};

// Function keys F1-F12 plain, with Shift, Ctrl and Alt.
constexpr uint8_t kFnPlain[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85, 0x86};
constexpr uint8_t kFnShift[12] = {0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88};
constexpr uint8_t kFnCtrl[12] = {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x89, 0x8A};
constexpr uint8_t kFnAlt[12] = {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C};

// The BIOS looks at Alt first, then Ctrl, then Shift.
void emit_nav(std::deque<KeyEvent>& out, Nav key, int mods) {
  const uint8_t* table = (mods & (kAlt | kMeta)) ? kNavAlt : (mods & kCtrl) ? kNavCtrl : kNavPlain;
  out.push_back(extended_key(table[key]));
}

void emit_fn(std::deque<KeyEvent>& out, int n, int mods) {  // n = 1..12
  const uint8_t* table = (mods & (kAlt | kMeta)) ? kFnAlt : (mods & kCtrl) ? kFnCtrl : (mods & kShift) ? kFnShift : kFnPlain;
  out.push_back(extended_key(table[n - 1]));
}

// The Alt form of a navigation or function key; any other key stays as it is.
KeyEvent with_alt(KeyEvent e) {
  if (e.char_code != 0) return e;
  for (int i = 0; i < kNavKeys; ++i)
    if (e.scan_code == kNavPlain[i] || e.scan_code == kNavCtrl[i]) return extended_key(kNavAlt[i]);
  for (int i = 0; i < 12; ++i)
    if (e.scan_code == kFnPlain[i] || e.scan_code == kFnShift[i] || e.scan_code == kFnCtrl[i])
      return extended_key(kFnAlt[i]);
  return e;
}

// Splits "1;5" (or "1:2;5") into numbers; a missing number is -1. Sub-parameters after
// ':' are dropped.
std::vector<long> numbers(const std::string& params) {
  std::vector<long> out;
  long value = -1;
  bool in_sub = false;
  for (char c : params) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= '0' && c <= '9' && !in_sub) {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 1000000) value = 1000000;
    }
  }
  out.push_back(value);
  return out;
}

// Modifier bits from an xterm modifier parameter (2 = Shift, 3 = Alt, 5 = Ctrl ...).
int modifier_bits(long param) { return param >= 2 && param <= 16 ? static_cast<int>(param - 1) : 0; }

// The function key of a "CSI n ~" number, 0 when n is none. Shift+F1..F10 are sent as
// F11..F20 by the Linux console, rxvt and xterm's VT220 keyboard; 23 and 24 mean F11
// and F12 (the programs see no difference).
int function_key(long n, int& mods) {
  switch (n) {
    case 11: case 12: case 13: case 14: case 15: return static_cast<int>(n - 10);
    case 17: case 18: case 19: case 20: case 21: return static_cast<int>(n - 11);
    case 23: return 11;
    case 24: return 12;
    case 25: case 26: mods |= kShift; return static_cast<int>(n - 22);
    case 28: case 29: mods |= kShift; return static_cast<int>(n - 23);
    case 31: case 32: case 33: case 34: mods |= kShift; return static_cast<int>(n - 24);
    default: return 0;
  }
}

}  // namespace

int16_t alt_scan_code(uint8_t ch) {
  // Scan codes of the PC keyboard's letter rows: QWERTYUIOP, ASDFGHJKL, ZXCVBNM.
  static constexpr uint8_t kLetters[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (ch >= 'a' && ch <= 'z') return kLetters[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return kLetters[ch - 'A'];
  if (ch >= '1' && ch <= '9') return static_cast<int16_t>(0x78 + (ch - '1'));
  switch (ch) {
    case '0': case ')': return 0x81;
    case '-': case '_': return 0x82;
    case '=': case '+': return 0x83;
    case '!': return 0x78;
    case '@': return 0x79;
    case '#': return 0x7A;
    case '$': return 0x7B;
    case '%': return 0x7C;
    case '^': return 0x7D;
    case '&': return 0x7E;
    case '*': return 0x7F;
    case '(': return 0x80;
    case '[': case '{': return 0x1A;
    case ']': case '}': return 0x1B;
    case ';': case ':': return 0x27;
    case '\'': case '"': return 0x28;
    case '`': case '~': return 0x29;
    case '\\': case '|': return 0x2B;
    case ',': case '<': return 0x33;
    case '.': case '>': return 0x34;
    case '/': case '?': return 0x35;
    case 0x7F: case 0x08: return 0x0E;  // Alt+Backspace
    case 0x0D: return 0x1C;             // Alt+Enter
    case 0x09: return 0xA5;             // Alt+Tab
    default: return 0;
  }
}

bool valid_pc_key(const KeyEvent& e) {
  if (e.scan_code == 0) return e.char_code >= 1 && e.char_code <= 0xFF;
  return e.char_code == 0 && e.scan_code >= 1 && e.scan_code <= 0xFF;
}

void KeyDecoder::feed(const uint8_t* data, size_t n, int64_t now_ms) {
  if (n == 0) return;
  if (pending() && now_ms - last_byte_ms_ >= delay_ms()) flush_timeout(now_ms);
  buffer_.append(reinterpret_cast<const char*>(data), n);
  last_byte_ms_ = now_ms;
  decode_buffer(false);
}

int64_t KeyDecoder::delay_ms() const {
  const bool csi_under_way = buffer_.size() >= 3 && buffer_[0] == '\x1B' && buffer_[1] == '[';
  return csi_under_way ? kSequenceDelayMs : kEscapeDelayMs;
}

void KeyDecoder::flush_timeout(int64_t now_ms) {
  if (!pending() || now_ms - last_byte_ms_ < delay_ms()) return;
  skipping_ = false;
  decode_buffer(true);
}

void KeyDecoder::decode_buffer(bool timed_out) {
  size_t pos = 0;
  while (pos < buffer_.size()) {
    cur_ = std::string_view(buffer_).substr(pos);
    size_t used = 0;
    if (decode_one(timed_out, used) == Parse::incomplete) break;
    pos += used;
  }
  buffer_.erase(0, pos);
}

KeyDecoder::Parse KeyDecoder::decode_one(bool timed_out, size_t& used) {
  const auto b = static_cast<uint8_t>(cur_[0]);
  used = 1;
  if (skipping_) {
    if (b >= 0x20 && b < 0x7F) {
      if (b >= 0x40 || b == '$') skipping_ = false;  // the final byte ends it
      return Parse::complete;
    }
    skipping_ = false;  // a control byte or text ends the garbage; decode it normally
  }
  if (b == kEsc) return decode_escape(timed_out, used);
  if (b == 0x00) {
    emit(extended_key(0x03));  // Ctrl+@ / Ctrl+Space: the BIOS gives 00h 03h
  } else if (b == 0x7F || b == 0x08) {
    emit(plain_key(0x08));  // Backspace, whichever byte the terminal sends
  } else if (b < 0x80) {
    emit(plain_key(b));  // text, Enter 0Dh, Tab 09h, Ctrl+letter 01h-1Ah
  } else {
    return decode_utf8(timed_out, used);
  }
  return Parse::complete;
}

KeyDecoder::Parse KeyDecoder::decode_escape(bool timed_out, size_t& used) {
  if (cur_.size() < 2) {
    if (!timed_out) return Parse::incomplete;
    emit(plain_key(kEsc));
    used = 1;
    return Parse::complete;
  }
  const auto c = static_cast<uint8_t>(cur_[1]);
  if (c == '[') return decode_csi(timed_out, used);
  if (c == 'O') return decode_ss3(timed_out, used);
  if (c == kEsc) {
    // rxvt sends Alt with a navigation or function key as Esc before the key's sequence.
    if (cur_.size() < 3 && !timed_out) return Parse::incomplete;
    if (cur_.size() >= 3 && (cur_[2] == '[' || cur_[2] == 'O')) {
      const std::string_view whole = cur_;
      const size_t before = keys_.size();
      cur_ = whole.substr(1);
      const Parse p = cur_[1] == '[' ? decode_csi(timed_out, used) : decode_ss3(timed_out, used);
      cur_ = whole;
      if (p == Parse::incomplete) return p;
      ++used;
      for (size_t k = before; k < keys_.size(); ++k) keys_[k] = with_alt(keys_[k]);
      return Parse::complete;
    }
    emit(plain_key(kEsc));  // Esc typed twice (or Alt+Esc): the first is a key of its own
    used = 1;
    return Parse::complete;
  }
  if (c >= 0x80) {  // Alt with a non-ASCII character: the character alone
    used = 1;
    return Parse::complete;
  }
  // Alt+key: the terminal sends Esc before the key's character.
  used = 2;
  if (const int16_t sc = alt_scan_code(c)) emit(extended_key(sc));
  else if (c == ' ') emit(plain_key(' '));
  return Parse::complete;
}

KeyDecoder::Parse KeyDecoder::decode_csi(bool timed_out, size_t& used) {
  const size_t n = cur_.size();
  // Linux console F1-F5: ESC [ [ A .. ESC [ [ E.
  if (n >= 3 && cur_[2] == '[') {
    if (n < 4) {
      if (!timed_out) return Parse::incomplete;
      used = n;
      return Parse::complete;
    }
    const auto f = static_cast<uint8_t>(cur_[3]);
    if (f >= 'A' && f <= 'E') emit_fn(keys_, f - 'A' + 1, 0);
    used = (f >= 0x20 && f < 0x7F) ? 4 : 3;
    return Parse::complete;
  }
  for (size_t i = 2; i < n; ++i) {
    const auto b = static_cast<uint8_t>(cur_[i]);
    if (b < 0x20 || b >= 0x7F) {  // control byte or text inside: the sequence is broken
      used = i;
      return Parse::complete;
    }
    if (b >= 0x40 || b == '$') {
      const std::string params(cur_.substr(2, i - 2));
      if (b == 'M' && params.empty()) {  // X10 mouse report: three raw bytes follow
        if (n < i + 4) {
          if (!timed_out) return Parse::incomplete;
          used = n;
          return Parse::complete;
        }
        used = i + 4;
        return Parse::complete;
      }
      csi_key(params, b);
      used = i + 1;
      return Parse::complete;
    }
    if (i >= kMaxSequence) {
      skipping_ = true;
      used = i + 1;
      return Parse::complete;
    }
  }
  if (!timed_out) return Parse::incomplete;
  if (n == 2) emit(extended_key(alt_scan_code('[')));  // Alt+[ typed on its own
  used = n;
  return Parse::complete;
}

KeyDecoder::Parse KeyDecoder::decode_ss3(bool timed_out, size_t& used) {
  const size_t n = cur_.size();
  int modifier = 0;
  for (size_t i = 2; i < n; ++i) {
    const auto b = static_cast<uint8_t>(cur_[i]);
    if (b >= '0' && b <= '9' && i < 4) {  // old xterm / konsole: ESC O 5 H
      modifier = modifier * 10 + (b - '0');
      continue;
    }
    if (b >= 0x20 && b < 0x7F) ss3_key(modifier, b);
    used = (b >= 0x20 && b < 0x7F) ? i + 1 : i;
    return Parse::complete;
  }
  if (!timed_out) return Parse::incomplete;
  if (n == 2) emit(extended_key(alt_scan_code('O')));  // Alt+O typed on its own
  used = n;
  return Parse::complete;
}

// The finals that SS3 and CSI share: the arrows, Home, End and F1-F4.
bool KeyDecoder::cursor_or_fn_key(uint8_t final, int mods) {
  switch (final) {
    case 'A': emit_nav(keys_, kUp, mods); return true;
    case 'B': emit_nav(keys_, kDown, mods); return true;
    case 'C': emit_nav(keys_, kRight, mods); return true;
    case 'D': emit_nav(keys_, kLeft, mods); return true;
    case 'H': emit_nav(keys_, kHome, mods); return true;
    case 'F': emit_nav(keys_, kEnd, mods); return true;
    case 'P': case 'Q': case 'R': case 'S': emit_fn(keys_, final - 'P' + 1, mods); return true;
    default: return false;
  }
}

// rxvt's lower-case arrow finals, which carry their modifier in the final itself.
bool KeyDecoder::rxvt_arrow(uint8_t final, int mods) {
  switch (final) {
    case 'a': emit_nav(keys_, kUp, mods); return true;
    case 'b': emit_nav(keys_, kDown, mods); return true;
    case 'c': emit_nav(keys_, kRight, mods); return true;
    case 'd': emit_nav(keys_, kLeft, mods); return true;
    default: return false;
  }
}

void KeyDecoder::ss3_key(int modifier, uint8_t final) {
  if (cursor_or_fn_key(final, modifier_bits(modifier))) return;
  if (rxvt_arrow(final, kCtrl)) return;  // rxvt: Ctrl+arrows
  switch (final) {
    // The keypad in application mode.
    case 'M': emit(plain_key(0x0D)); return;
    case 'X': emit(plain_key('=')); return;
    default:
      if (final >= 'j' && final <= 'y') emit(plain_key("*+,-./0123456789"[final - 'j']));
      return;
  }
}

// A DOS mouse has no wheel: a notch up or down is the Up or Down key, as a terminal
// sends arrows for the wheel when it does not report the mouse. Modifier bits do not
// matter; the sideways wheel, the extra buttons and motion reports give nothing.
void KeyDecoder::wheel_key(long button) {
  constexpr long kWheel = 64, kExtra = 128, kMotion = 32, kWheelDown = 1, kWhich = 3;
  if ((button & (kWheel | kExtra | kMotion)) != kWheel || (button & kWhich) > kWheelDown) return;
  emit(extended_key((button & kWhich) == kWheelDown ? scan::Down : scan::Up));
}

void KeyDecoder::csi_key(const std::string& params, uint8_t final) {
  if (!params.empty() && params[0] == '<') {  // SGR mouse report
    // Only digits and separators, and a button code that fits its byte: anything else
    // is no report a terminal sends, and must not press a button by chance.
    constexpr long kMaxButtonCode = 255;
    const std::string body = params.substr(1);
    if (body.find_first_not_of("0123456789;") != std::string::npos) return;
    const std::vector<long> v = numbers(body);
    if ((final == 'M' || final == 'm') && v.size() == 3 && v[0] >= 0 && v[0] <= kMaxButtonCode && v[1] >= 1 &&
        v[2] >= 1) {
      mouse_.push_back({static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                        final == 'M'});
      if (final == 'M') wheel_key(v[0]);
    }
    return;
  }
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return;  // private replies
  const std::vector<long> v = numbers(params);
  const long first = v[0];
  int mods = v.size() >= 2 ? modifier_bits(v[1]) : 0;
  if (final == '~' || final == '^' || final == '@' || final == '$') {
    // "CSI n ~" keys; rxvt marks Ctrl with ^, Ctrl+Shift with @ and Shift with $.
    if (final == '^') mods |= kCtrl;
    if (final == '@') mods |= kCtrl | kShift;
    if (final == '$') mods |= kShift;
    switch (first) {
      case 1: case 7: emit_nav(keys_, kHome, mods); return;
      case 2: emit_nav(keys_, kIns, mods); return;
      case 3: emit_nav(keys_, kDel, mods); return;
      case 4: case 8: emit_nav(keys_, kEnd, mods); return;
      case 5: emit_nav(keys_, kPgUp, mods); return;
      case 6: emit_nav(keys_, kPgDn, mods); return;
      case 27:  // xterm modifyOtherKeys: CSI 27 ; modifier ; code ~
        if (final == '~' && v.size() == 3) text_key(v[2], mods);
        return;
      default:
        if (const int fn = function_key(first, mods)) emit_fn(keys_, fn, mods);
        return;
    }
  }
  // Letter finals: "CSI 1 ; m X" in xterm; a bare number before the letter was an older
  // way to send the modifier.
  if (v.size() == 1 && first >= 2) mods = modifier_bits(first);
  if (cursor_or_fn_key(final, mods)) return;
  if (rxvt_arrow(final, 0)) return;  // rxvt: Shift+arrows, which a PC reports as the arrows
  switch (final) {
    case 'Z': emit(extended_key(0x0F)); return;  // Shift+Tab
    case 'u':  // CSI code ; modifier u (fixterms / kitty)
      text_key(first, mods);
      return;
    default:
      return;  // keypad 5, focus reports, anything else: nothing
  }
}

void KeyDecoder::text_key(long code, int mods) {
  if (code <= 0) return;
  if (mods & (kAlt | kMeta)) {
    if (code < 0x80)
      if (const int16_t sc = alt_scan_code(static_cast<uint8_t>(code))) emit(extended_key(sc));
    return;
  }
  if ((mods & kCtrl) && ((code >= 'a' && code <= 'z') || (code >= '@' && code <= '_'))) {
    // Ctrl+@ has no character: the BIOS gives 00h 03h.
    emit((code & 0x1F) == 0 ? extended_key(0x03) : plain_key(code & 0x1F));
    return;
  }
  if (code == 0x7F) {
    emit(plain_key(0x08));
  } else if (code < 0x80) {
    if (code == 0x09 && (mods & kShift)) emit(extended_key(0x0F));
    else emit(plain_key(static_cast<int>(code)));
  } else if (code <= 0x10FFFF) {
    const int cp = unicode_to_cp437(static_cast<char32_t>(code));
    if (cp >= 0x80) emit(plain_key(cp));
  }
}

KeyDecoder::Parse KeyDecoder::decode_utf8(bool timed_out, size_t& used) {
  const Utf8Sequence seq = bl::decode_utf8(cur_);
  if (seq.kind == Utf8Sequence::incomplete && !timed_out) return Parse::incomplete;
  // Stray, broken and cut-off sequences are dropped, as far as they came.
  used = seq.length;
  if (seq.kind != Utf8Sequence::valid) return Parse::complete;
  // Characters whose code page 437 code is below 80h would pose as control keys.
  const int code = unicode_to_cp437(seq.cp);
  if (code >= 0x80) emit(plain_key(code));
  return Parse::complete;
}

}  // namespace bl
