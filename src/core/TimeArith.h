#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "AcquisitionState.h"

namespace velmont {

void ShiftGpsTime(AcquisitionState& s);
std::uint16_t CalcDayOfYear(std::uint16_t day, std::uint16_t month, std::uint16_t year);
// Returns (day, month); (0, 0) beyond the last day of the year.
std::pair<std::uint16_t, std::uint16_t> CalcDayMonth(std::uint16_t year, std::uint16_t n);
std::string CalcGpsChecksum(std::string_view text);
std::string ByteToHex(std::uint8_t value);

}  // namespace velmont
