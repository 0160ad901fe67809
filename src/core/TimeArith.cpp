#include "TimeArith.h"

namespace velmont {

void ShiftGpsTime(AcquisitionState&) {}
std::uint16_t CalcDayOfYear(std::uint16_t, std::uint16_t, std::uint16_t) { return 0; }
std::pair<std::uint16_t, std::uint16_t> CalcDayMonth(std::uint16_t, std::uint16_t) { return {0, 0}; }
std::string CalcGpsChecksum(std::string_view) { return "00"; }
std::string ByteToHex(std::uint8_t) { return "00"; }

}  // namespace velmont
