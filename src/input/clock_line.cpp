/*
 * Keeps the date and time on the top row current with few writes. update compares the clock with
 * the second and minute last shown: the seconds are written when the second changes, the date and
 * the hours and minutes only when the minute has changed too. redraw spoils both remembered values
 * to force a full write.
 */
#include "input/clock_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "display/screen.h"

namespace bl {

namespace {

constexpr int kClockRow = 1;
constexpr int kDateColumn = 59;
constexpr int kTimeColumn = 68;
constexpr int kSecondColumn = 74;

}  // namespace

void ClockLine::update() {
  const DateTime now = clock_.now();
  if (now.second == shown_second_) return;
  Screen& s = screen_;
  shown_second_ = static_cast<int16_t>(now.second);
  char two[3] = "00";
  format_digits(2, false, two, now.second);
  s.put_chars(kSecondColumn, kClockRow, reinterpret_cast<const uint8_t*>(two), 2);
  if (now.minute == shown_minute_) return;

  char digits[7] = "000000";
  // format_digits keeps the last two digits, so 2005 gives 105 and then 05.
  format_digits(2, false, digits, now.year - 1900);
  format_digits(2, false, digits + 2, now.month);
  format_digits(2, false, digits + 4, now.day);
  const std::string date = arrange_date(digits);
  s.put_chars(kDateColumn, kClockRow, reinterpret_cast<const uint8_t*>(date.data()), 8);

  char time[6] = "00:00";
  format_digits(2, false, time, now.hour);
  format_digits(2, false, time + 3, now.minute);
  s.put_chars(kTimeColumn, kClockRow, reinterpret_cast<const uint8_t*>(time), 5);
  shown_minute_ = static_cast<int16_t>(now.minute);
}

void ClockLine::redraw() {
  // No clock second or minute is 61, so both comparisons in update fail.
  shown_second_ = 61;
  shown_minute_ = 61;
  update();
}

void ClockLine::format_digits(int width, bool blank_zeros, char* dest, int value) {
  value = std::max(value, 0);
  // Adding 10000 supplies leading zeros: 7 becomes 10007, and width 2 takes 07. Negative values
  // count as 0.
  if (value < 10000) value += 10000;
  char text[16];
  const int len = std::snprintf(text, sizeof text, "%d", value);
  // Starts after the added 1 and stops at the first other digit.
  if (blank_zeros)
    for (int i = 1; i < len && text[i] == '0'; ++i) text[i] = ' ';
  width = std::clamp(width, 0, len);
  std::memcpy(dest, text + len - width, static_cast<size_t>(width));
}

std::string ClockLine::arrange_date(const char* digits) const {
  const std::string yy(digits, 2), mm(digits + 2, 2), dd(digits + 4, 2);
  const char sep = date_separator_;
  switch (date_order_) {
    case 2: return dd + sep + mm + sep + yy;
    case 3: return yy + sep + mm + sep + dd;
    default: return mm + sep + dd + sep + yy;
  }
}

}  // namespace bl
