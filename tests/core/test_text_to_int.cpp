// The two text-to-integer conversions: the lenient one of the header record and config.txt, and
// the strict one of the setting boxes.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "TextToInt.h"

namespace velmont {
namespace {

// The int32 limits, which the lenient conversion returns whenever the text overflows up or down,
// and which the strict one accepts only when the text spells them exactly.
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();

// One row per input: lenient is what TextToInt must return, strict is what StrictTextToInt must
// return, with nullopt where the setting boxes must refuse the text, and why is printed next to a
// failing check.
struct Case {
  const char* text;
  std::int32_t lenient;
  std::optional<std::int32_t> strict;
  const char* why;
};

// The rows draw the line between the two: both skip leading blanks and take one sign and a $ or 0x
// prefix, but the lenient one stops at the first character that is not a digit and gives 0 when no
// digit came, while the strict one refuses anything left over; "12a" gives 12 and nullopt.
const Case kCases[] = {
    {"100", 100, 100, "plain decimal"},
    {"  42", 42, 42, "leading blanks are skipped by both"},
    {"\t7", 7, 7, "a tab is a blank too"},
    {"-12", -12, -12, "sign"},
    {"+12", 12, 12, "plus sign"},
    {"$1F", 31, 31, "$ makes the digits hexadecimal"},
    {"0x1f", 31, 31, "0x makes the digits hexadecimal, either case of digit"},
    {"-$10", -16, -16, "sign before the hex prefix"},
    {"007", 7, 7, "leading zeros"},
    {"100;D_FILT=31", 100, std::nullopt, "a header value runs into the next key: lenient stops at ';'"},
    {"3 ", 3, std::nullopt, "trailing blank: refused by the setting boxes"},
    {"", 0, std::nullopt, "empty text"},
    {"   ", 0, std::nullopt, "blanks only"},
    {"x", 0, std::nullopt, "a letter (the gain box edge case)"},
    {"-", 0, std::nullopt, "sign without digits"},
    {"$", 0, std::nullopt, "hex prefix without digits"},
    {"0x", 0, std::nullopt, "0x without digits"},
    {"0xG", 0, std::nullopt, "0x followed by a non-hex character"},
    {"12a", 12, std::nullopt, "digits then a letter"},
    {"+-3", 0, std::nullopt, "only one sign"},
    {"1 2", 1, std::nullopt, "a blank inside the number"},
    {"2147483647", Max, Max, "largest int32"},
    {"-2147483648", Min, Min, "smallest int32"},
    {"2147483648", Max, std::nullopt, "overflow by one: lenient limits, strict refuses"},
    {"-2147483649", Min, std::nullopt, "negative overflow"},
    {"99999999999999999999999", Max, std::nullopt, "many digits never wrap around"},
    {"$7FFFFFFF", Max, Max, "largest hex"},
    {"$FFFFFFFF", Max, std::nullopt, "hex is a magnitude, not a bit pattern"},
};

// Both conversions run on every row, and each failure prints the quoted text and its reason, so
// one row's failure does not hide the others.
TEST(TextToInt, LenientAndStrictTable) {
  for (const Case& c : kCases) {
    EXPECT_EQ(TextToInt(c.text), c.lenient) << '"' << c.text << "\": " << c.why;
    EXPECT_EQ(StrictTextToInt(c.text), c.strict) << '"' << c.text << "\": " << c.why;
  }
}

}  // namespace
}  // namespace velmont
