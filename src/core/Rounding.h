#pragma once
// The two conversions of floating-point values to integers that the device software uses.
#include <cfenv>
#include <cmath>
#include <cstdint>

namespace velmont {

// Nearest integer, a tie to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
inline std::int64_t RoundHalfEven(long double v) {
  long double r = std::nearbyintl(v);  // the default rounding mode rounds ties to even
  return static_cast<std::int64_t>(r);
}

// Truncation toward zero.
inline std::int64_t Truncate(long double v) {
  return static_cast<std::int64_t>(v);
}

}  // namespace velmont
