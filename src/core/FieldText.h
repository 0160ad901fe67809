#pragma once
// Small helpers for the device's fixed-width text fields (GPS block, stamps, header).
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmont {

// Characters pos..pos+width-1 (1-based) of text; a field that lies wholly or partly beyond the end
// of the text receives the characters that exist (possibly none).
inline std::string FieldAt(std::string_view text, std::size_t pos, std::size_t width) {
  if (pos < 1 || pos > text.size()) return {};
  return std::string(text.substr(pos - 1, width));
}

// The value of a decimal field: leading blanks skipped, one sign, digits up to the first other
// character; 0 when there are none. The device's fields are plain digits; anything else must not
// stop the monitor, so conversion faults are ignored.
inline std::int64_t DecimalValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < 1'000'000'000'000LL) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// A non-negative value in decimal, padded on the left with "0" to at least width characters.
inline std::string ZeroPadded(std::int64_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// The text with its ASCII letters in upper case (SEED codes, command words, settings keys).
inline std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace velmont
