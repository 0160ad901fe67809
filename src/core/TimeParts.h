#pragma once
#include <cstdint>

namespace velmont {

// A broken-down time: two-digit year when set by the time arithmetic, four digits from the PC clock.
struct TimeParts {
  std::uint16_t Year = 0;
  std::uint16_t Month = 0;
  std::uint16_t Day = 0;
  std::uint16_t Hour = 0;
  std::uint16_t Minute = 0;
  std::uint16_t Second = 0;
  std::uint16_t Millisecond = 0;
  friend bool operator==(const TimeParts&, const TimeParts&) = default;
};

}  // namespace velmont
