#pragma once
#include <string>

#include "AcquisitionState.h"

namespace velmont {

void ParseHeader(AcquisitionState& s);
void BuildHeaderFromConfig(AcquisitionState& s);
void BuildHeaderFromSettings(AcquisitionState& s);

// Values the rest of the system cannot work with (ChannelCount outside 1..6, SampleRate outside
// 1..4000) are limited to the range. Returns the status-bar text that says so, or "" when
// nothing was changed.
std::string LimitToSupportedRange(AcquisitionState& s);

}  // namespace velmont
