#pragma once
// UTC calendar arithmetic on microseconds since 1970-01-01 (no leap seconds, as in miniSEED).
#include <cstdint>

namespace velmont {

inline constexpr std::int64_t MicrosPerDay = 86'400'000'000LL;

struct CivilTime {
  int year, month, day, dayOfYear, hour, minute, second, microsecond;
};

// Days since 1970-01-01 of a Gregorian date.
std::int64_t DaysFromCivil(int year, int month, int day);
CivilTime CivilFromMicros(std::int64_t micros);
// The UTC day a time falls in, as days since 1970-01-01.
std::int64_t DayNumber(std::int64_t micros);

}  // namespace velmont
