#include "TextToInt.h"

#include <cstdint>
#include <limits>

namespace velmont {

namespace {

// The number read from a text: where its digits end, whether there were any, and their value
// (the magnitude saturates at just above the int32 range, so an overflow stays visible).
struct ScannedNumber {
  bool negative = false;
  bool hasDigits = false;
  bool overflow = false;
  std::uint64_t magnitude = 0;
  std::size_t end = 0;  // index of the first character after the digits
};

constexpr std::uint64_t MagnitudeLimit = std::uint64_t{1} << 31;  // |INT32_MIN|

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Leading blanks, one sign, an optional "$" or "0x" prefix, then digits up to the first other
// character.
ScannedNumber Scan(std::string_view text) {
  ScannedNumber n;
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    n.negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  const std::uint64_t base = hex ? 16 : 10;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], hex);
    if (digit < 0) break;
    n.hasDigits = true;
    n.magnitude = n.magnitude * base + static_cast<std::uint64_t>(digit);
    if (n.magnitude > MagnitudeLimit) {
      n.overflow = true;
      n.magnitude = MagnitudeLimit + 1;  // keeps the multiplication from wrapping
    }
  }
  if (!n.negative && n.magnitude == MagnitudeLimit) n.overflow = true;
  n.end = i;
  return n;
}

std::int32_t Saturated(const ScannedNumber& n) {
  if (n.overflow)
    return n.negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
  const auto magnitude = static_cast<std::int64_t>(n.magnitude);
  return static_cast<std::int32_t>(n.negative ? -magnitude : magnitude);
}

}  // namespace

std::int32_t TextToInt(std::string_view text) {
  const ScannedNumber n = Scan(text);
  return n.hasDigits ? Saturated(n) : 0;
}

std::optional<std::int32_t> StrictTextToInt(std::string_view text) {
  const ScannedNumber n = Scan(text);
  if (!n.hasDigits || n.overflow || n.end != text.size()) return std::nullopt;
  return Saturated(n);
}

}  // namespace velmont
