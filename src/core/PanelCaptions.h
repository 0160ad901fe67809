#pragma once
// The captions of StartPanel: each says what a click will do.
#include <string_view>

namespace velmont {

inline constexpr std::string_view StartCaption = "START";
inline constexpr std::string_view StopCaption = "STOP";

}  // namespace velmont
