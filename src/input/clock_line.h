#pragma once
#include <cstdint>
#include <string>

namespace bl {

class Clock;
class Screen;

// The date and time in the main window's top border, kept current by every key wait.
class ClockLine {
 public:
  ClockLine(Screen& screen, Clock& clock) : screen_(screen), clock_(clock) {}

  // Writes only what changed since the last call.
  void update();
  // Writes every character again (after the border was redrawn).
  void redraw();

  // Writes the last `width` decimal digits of value over the start of dest (no terminator).
  static void format_digits(int width, bool blank_zeros, char* dest, int value);
  // Six digits (year, month, day, two each) to eight characters in the date order.
  std::string arrange_date(const char* digits) const;
  // 1 month-day-year, 2 day-month-year, 3 year-month-day.
  void set_date_format(int16_t order, char separator) {
    date_order_ = order;
    date_separator_ = separator;
  }

 private:
  Screen& screen_;
  Clock& clock_;
  int16_t shown_second_ = 0;
  int16_t shown_minute_ = 0;
  int16_t date_order_ = 1;
  char date_separator_ = '-';
};

}  // namespace bl
