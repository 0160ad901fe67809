#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmont {

// The header record's lenient conversion: leading blanks skipped, one sign, decimal digits up to
// the first other character ("$" or "0x" makes them hexadecimal); 0 when there are none. A value
// beyond the int32 range is limited to it (a config.txt line may hold any number of digits).
std::int32_t TextToInt(std::string_view text);

// The setting boxes' strict conversion: leading blanks, optional sign, digits ("$"/"0x" hex) up to
// the end of the text; anything else (a trailing blank, an empty text) is refused, and so is a
// value outside the int32 range. A hexadecimal number is a magnitude like a decimal one.
std::optional<std::int32_t> StrictTextToInt(std::string_view text);

}  // namespace velmont
