#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace bl {

// The file's date and time as the information panel shows them and the Edit menu's
// fields take them: "mm-dd-yy" and "hh:mm". Two digits name the years 1980-2079, so a
// year from 2080 to 2107 (the last a stamp holds) is shown with four: "mm-dd-yyyy".
std::string date_text(FileStamp stamp);
std::string time_text(FileStamp stamp);
inline constexpr size_t kDateTextMax = 10;  // "mm-dd-yyyy"

// A typed date or time read back into its stamp word. Each number starts at a fixed
// place (month 0, day 3, year 6; hours 0, minutes 3) and is read as a decimal number
// there, whatever stands between; a place beyond the text reads 0. A year of two digits
// is 1980-2079 (80-99, 00-79), one of four digits is itself. A date or time that does
// not exist (month 13, 30 February, year 2108, 24:00, minute 60) gives nothing: it is
// refused, never moved to another one.
std::optional<uint16_t> date_from_text(std::string_view text);
// The seconds of `old_time` stay.
std::optional<uint16_t> time_from_text(std::string_view text, uint16_t old_time);

}  // namespace bl
