#include "options/option_language.h"

#include <algorithm>

#include "platform/letter_case.h"
#include "options/output_device.h"

namespace bl {

namespace {

constexpr size_t kCommandLineMax = 200;
constexpr size_t kFileNameMax = 12;
constexpr int kNothing = -1;


bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void set_cut(std::string& field, const std::string& value, size_t max) {
  field = value.substr(0, std::min(value.size(), max));
}

}  // namespace

OptionLanguage::OptionLanguage(Settings& settings, std::string& file_name, OptionActions& actions)
    : settings_(settings), file_name_(file_name), actions_(actions) {}

// Skips up to and including the next "/" and yields the letter behind it, upper-cased.
int OptionLanguage::next_option_letter() {
  while (pos_ < text_.size() && text_[pos_] != '/') ++pos_;
  if (pos_ < text_.size()) ++pos_;
  if (pos_ >= text_.size()) {
    at_end_ = true;
    return kNothing;
  }
  return upper_letter(static_cast<uint8_t>(text_[pos_++]));
}

// A "/" is left in place for the next option and yields nothing, as the end does.
int OptionLanguage::next_value_character() {
  if (pos_ >= text_.size()) {
    at_end_ = true;
    return kNothing;
  }
  if (text_[pos_] == '/') return kNothing;
  return static_cast<uint8_t>(text_[pos_++]);
}

int OptionLanguage::next_value_letter() {
  const int c = next_value_character();
  return c == kNothing ? c : upper_letter(static_cast<uint8_t>(c));
}

// Everything up to the next "/" or the end; trailing blanks and control characters are
// cut, leading blanks stay. Beyond the value buffer's size characters are read but dropped.
void OptionLanguage::read_value() {
  option_value_.clear();
  for (int c = next_value_character(); c != kNothing; c = next_value_character())
    if (option_value_.size() < kValueMax) option_value_ += static_cast<char>(c);
  while (!option_value_.empty() && static_cast<uint8_t>(option_value_.back()) <= 0x20)
    option_value_.pop_back();
}

// The read position does not move.
int32_t OptionLanguage::read_number() const { return decimal_value(text_.substr(pos_)); }

// Y or N must follow at once; anything else leaves the flag as it was.
int16_t OptionLanguage::read_flag(int16_t old) {
  const int c = next_value_letter();
  if (c == 'Y') return -1;
  if (c == 'N') return 0;
  return old;
}

void OptionLanguage::mouse_option() {
  switch (next_value_letter()) {
    case '1': settings_.button_key_1 = read_number16(); break;
    case '2': settings_.button_key_2 = read_number16(); break;
    case '4': settings_.button_key_4 = read_number16(); break;
    case 'L': {
      // The left button is 1 or 2; any other value is skipped like other bad values.
      const int16_t left = read_number16();
      if (left == 1 || left == 2) settings_.left_button = left;
      break;
    }
    case 'X': settings_.mickeys_per_pixel_x = read_number16(); break;
    case 'Y': settings_.mickeys_per_pixel_y = read_number16(); break;
    case 'M':
      settings_.choose_monitor(Settings::kMono);
      actions_.monitor_changed();
      break;
    case 'C':
      settings_.choose_monitor(Settings::kCga);
      actions_.monitor_changed();
      break;
    case 'E':
    case 'V':
      settings_.choose_monitor(Settings::kEgaPlus);
      actions_.monitor_changed();
      break;
    default: break;
  }
}

// Other numbers, and a program path too long for the output name, leave the output as
// it was.
void OptionLanguage::output_option() {
  const int16_t n = read_number16();
  if (const auto name = output_device_name(n, n == kListingFileDevice ? actions_.program_path() : "")) {
    settings_.output_device = n;
    settings_.output_name = *name;
  }
}

void OptionLanguage::parse_options(std::string_view text) {
  text_ = text.substr(0, text.find('\0'));
  pos_ = 0;
  at_end_ = false;
  while (!at_end_) {
    switch (next_option_letter()) {
      case 'C':
        switch (next_value_letter()) {
          case 'C': settings_.print_control_chars = read_flag(settings_.print_control_chars); break;
          case 'S':
            read_value();
            set_cut(settings_.print_start_codes, option_value_, Settings::kCodesMax);
            break;
          case 'E':
            read_value();
            set_cut(settings_.print_end_codes, option_value_, Settings::kCodesMax);
            break;
          default: break;
        }
        break;
      case 'D':
        read_value();
        if (!option_value_.empty() && option_value_[0] == '*')
          actions_.change_data_path(actions_.start_directory());
        else
          actions_.change_data_path(option_value_);
        break;
      case 'F':
        read_value();
        // A host name of the data path stands for its file, however long; any other
        // value is a DOS name of at most 12 characters.
        if (auto dos_name = actions_.dos_name_in_data_path(option_value_))
          file_name_ = *dos_name;
        else
          set_cut(file_name_, option_value_, kFileNameMax);
        if (!file_name_.empty()) actions_.open_file();
        break;
      case 'G':
        if (pos_ < text_.size() && text_[pos_] == '*')
          settings_.animation_delay = 25;
        else
          settings_.animation_delay = read_number16();
        break;
      case 'H': settings_.hex_entry = read_flag(settings_.hex_entry); break;
      case 'L': {
        // The slot character is consumed whatever it is, a "/" included.
        if (pos_ >= text_.size()) {
          at_end_ = true;
          break;
        }
        const int slot = static_cast<uint8_t>(text_[pos_++]);
        if (slot >= '0' && slot <= '7')
          settings_.colour_table[slot - '0'] = static_cast<uint8_t>(read_number());
        break;
      }
      case 'M': mouse_option(); break;
      case 'R':
        read_value();
        set_cut(settings_.replace_string, unescape_option_text(option_value_), Settings::kSearchMax);
        break;
      case 'S':
        read_value();
        set_cut(settings_.search_string, unescape_option_text(option_value_), Settings::kSearchMax);
        break;
      case 'T': output_option(); break;
      case 'V': settings_.case_sensitive = read_flag(settings_.case_sensitive); break;
      case 'X': settings_.hex_offsets = read_flag(settings_.hex_offsets); break;
      default: break;
    }
  }
}

namespace {

constexpr std::string_view kHexUpper = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte of an escape \xHH starting at i, or -1 when none starts there.
int escape_at(std::string_view s, size_t i) {
  if (i + 4 > s.size() || s[i] != '\\' || (s[i + 1] != 'x' && s[i + 1] != 'X')) return -1;
  const int high = hex_value(s[i + 2]), low = hex_value(s[i + 3]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

std::string escape_option_text(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    const bool last = i + 1 == bytes.size();
    const bool escaped = b < 0x21 ? (b != ' ' || last) : b == '/' || b == 0x7F || escape_at(bytes, i) >= 0;
    if (!escaped) {
      out += static_cast<char>(b);
      continue;
    }
    out += "\\x";
    out += kHexUpper[b >> 4];
    out += kHexUpper[b & 0x0F];
  }
  return out;
}

std::string unescape_option_text(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const int b = escape_at(value, i);
    if (b < 0) {
      out += value[i];
      continue;
    }
    out += static_cast<char>(b);
    i += 3;
  }
  return out;
}

int32_t decimal_value(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_space(static_cast<uint8_t>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

std::string join_arguments(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    text += argv[i];
    text += ' ';
  }
  if (text.size() > kCommandLineMax) text.resize(kCommandLineMax);
  return text;
}

}  // namespace bl
