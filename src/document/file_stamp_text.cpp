#include "document/file_stamp_text.h"

#include <cstdio>

#include "options/option_language.h"

namespace bl {

namespace {

// The number at a fixed place of the text.
int64_t number_at(std::string_view text, size_t place) {
  return place < text.size() ? decimal_value(text.substr(place)) : 0;
}

}  // namespace

std::string date_text(FileStamp s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u-%02u-%02u", (s.date >> 5) & 0x0Fu, s.date & 0x1Fu,
                two_digit_year(stamp_year(s)));
  return buf;
}

std::string time_text(FileStamp s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u:%02u", s.time >> 11, (s.time >> 5) & 0x3Fu);
  return buf;
}

uint16_t date_from_text(std::string_view text) {
  const int64_t month = number_at(text, 0), day = number_at(text, 3), year = number_at(text, 6);
  // Two digits name a year from 1980 to 2079; anything else (a sign) counts from 1900.
  const int64_t full_year = year >= 0 && year <= 99 ? year_from_two_digits(static_cast<unsigned>(year)) : 1900 + year;
  return static_cast<uint16_t>(((full_year - 1980) & 0x7F) << 9 | (month & 0x0F) << 5 | (day & 0x1F));
}

uint16_t time_from_text(std::string_view text, uint16_t old_time) {
  const int64_t hours = number_at(text, 0), minutes = number_at(text, 3);
  return static_cast<uint16_t>((hours & 0x1F) << 11 | (minutes & 0x3F) << 5 | (old_time & 0x1F));
}

}  // namespace bl
