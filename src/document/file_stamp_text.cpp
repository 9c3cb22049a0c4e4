/*
 * Converts a file's packed date and time words to panel text and back. Reading takes numbers from
 * fixed columns, checks them against the calendar or clock, and only then packs them, so an
 * impossible value yields nullopt.
 */
#include "document/file_stamp_text.h"

#include <cstdio>

#include "options/option_language.h"

namespace bl {

namespace {

// The number at a fixed place of the text.
int64_t number_at(std::string_view text, size_t place) {
  // A text that ends early gives month or day 0, which is refused, but missing minutes pass as 0.
  return place < text.size() ? decimal_value(text.substr(place)) : 0;
}

constexpr int64_t kFirstYear = 1980, kLastYear = 2107;
constexpr int64_t kLastTwoDigitYear = 2079;

bool leap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1-12, since it indexes the table.
int64_t days_in_month(int64_t month, int64_t year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::string date_text(FileStamp s) {
  char buf[24];
  const unsigned year = stamp_year(s);
  // 2080 cut to "80" would read back as 1980.
  std::snprintf(buf, sizeof buf, year > kLastTwoDigitYear ? "%02u-%02u-%04u" : "%02u-%02u-%02u",
                (s.date >> 5) & 0x0Fu, s.date & 0x1Fu, year > kLastTwoDigitYear ? year : two_digit_year(year));
  return buf;
}

std::string time_text(FileStamp s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u:%02u", s.time >> 11, (s.time >> 5) & 0x3Fu);
  return buf;
}

std::optional<uint16_t> date_from_text(std::string_view text) {
  const int64_t month = number_at(text, 0), day = number_at(text, 3), year = number_at(text, 6);
  const int64_t full_year = year >= 0 && year <= 99 ? year_from_two_digits(static_cast<unsigned>(year)) : year;
  if (full_year < kFirstYear || full_year > kLastYear || month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > days_in_month(month, full_year)) return std::nullopt;
  // 02-29-24 packs as 44 << 9 | 2 << 5 | 29 = 22621; the last year, offset 127, still fits 16
  // bits.
  return static_cast<uint16_t>((full_year - kFirstYear) << 9 | month << 5 | day);
}

std::optional<uint16_t> time_from_text(std::string_view text, uint16_t old_time) {
  const int64_t hours = number_at(text, 0), minutes = number_at(text, 3);
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return std::nullopt;
  return static_cast<uint16_t>(hours << 11 | minutes << 5 | (old_time & 0x1F));
}

}  // namespace bl
