#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "AcquisitionState.h"
#include "GpsTime.h"

namespace velmont {

// A GPS block's time moved by whole seconds, as numbers.
struct MovedGpsTime {
  std::int64_t GpsSecondsOfDay = 0;  // wrapped into 0..86399
  std::int64_t Year = 0;             // the time's own year unless the move crossed a year's end
  std::uint16_t Month = 0, Day = 0;  // the UTC date; 0 and 0 for a day the year does not have
  std::uint16_t Hour = 0, Minute = 0, Second = 0;
  bool YearMoved = false;
};

// Moves the time back by `seconds` (forward when negative). The UTC date follows the device's
// calendar (every fourth year a leap year, two-digit years wrapping 99 -> 00); the GPS seconds of
// the day wrap on their own.
MovedGpsTime MoveGpsTime(const GpsTime& time, std::int32_t seconds);

// Moves the last GPS block's time (GpsTime) back by ShiftSeconds: TimeParts and the time texts take
// the moved time, and GpsBlockText is rewritten with it (and both checksums made anew).
void ShiftGpsTime(AcquisitionState& s);
std::uint16_t CalcDayOfYear(std::uint16_t day, std::uint16_t month, std::uint16_t year);
// Returns (day, month); (0, 0) beyond the last day of the year.
std::pair<std::uint16_t, std::uint16_t> CalcDayMonth(std::uint16_t year, std::uint16_t n);
std::string CalcGpsChecksum(std::string_view text);
std::string ByteToHex(std::uint8_t value);

}  // namespace velmont
