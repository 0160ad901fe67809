#pragma once
#include <cstdint>

#include "AcquisitionState.h"

namespace velmont {

// One channel's value from its four 7-bit payload bytes, sign-extended from 24 bits.
std::int32_t DecodeChannelValue(const std::uint8_t* fourBytes);

// Decodes the data block in BlockPayload (BlockPos - 1 bytes received, StreamByte its marker):
// stores the instant, counts and lists wrong lengths, checks each second mark, and flushes the
// recording during the last second of a screen.
void DecodeDataBlock(AcquisitionState& s);

}  // namespace velmont
