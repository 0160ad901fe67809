#pragma once
#include <string>

#include "AcquisitionState.h"

namespace velmont {

// The payload length of a data block: 4 bytes per channel, computed from the channel count limited
// to 1..6 (a config.txt value may be as large as its text allows, and must not overflow).
std::int32_t PayloadLengthFor(std::int32_t channels);

void ParseHeader(AcquisitionState& s);
void BuildHeaderFromConfig(AcquisitionState& s);
void BuildHeaderFromSettings(AcquisitionState& s);

// Values the rest of the system cannot work with (ChannelCount outside 1..6, SampleRate outside
// 1..4000) are limited to the range. Returns the status-bar text that says so, or "" when
// nothing was changed.
std::string LimitToSupportedRange(AcquisitionState& s);

}  // namespace velmont
