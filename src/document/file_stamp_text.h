#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace bl {

// The file's date and time as the information panel shows them and the Edit menu's
// fields take them: "mm-dd-yy" (two-digit year) and "hh:mm".
std::string date_text(FileStamp stamp);
std::string time_text(FileStamp stamp);

// A typed date or time read back into its stamp word. Each number starts at a fixed
// place (month 0, day 3, year 6; hours 0, minutes 3) and is read as a decimal number
// there, whatever stands between; a place beyond the text reads 0. Values are masked to
// their bit fields and not checked further. A year 00-99 reads as a two-digit year.
uint16_t date_from_text(std::string_view text);
// The seconds of `old_time` stay.
uint16_t time_from_text(std::string_view text, uint16_t old_time);

}  // namespace bl
