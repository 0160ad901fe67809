#pragma once
// Where the screen's samples sit in SampleBuffer: instant by instant, the channels in use side by
// side. The plot and the checks read the buffer through these.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "AcquisitionState.h"

namespace velmont {

// The channels the screen holds: ChannelCount, kept within 1..MaxChannels.
inline int ChannelsInUse(const AcquisitionState& s) {
  return std::clamp(s.ChannelCount, 1, MaxChannels);
}

// The buffer position of channel (1-based) at instant (0-based) of the screen.
inline std::size_t SamplePosition(const AcquisitionState& s, std::int64_t instant, int channel) {
  return static_cast<std::size_t>(instant * ChannelsInUse(s) + channel - 1);
}

}  // namespace velmont
