#include "TextToInt.h"

namespace velmont {

std::int32_t TextToInt(std::string_view) { return 0; }
std::optional<std::int32_t> StrictTextToInt(std::string_view) { return std::nullopt; }

}  // namespace velmont
