#pragma once
#include <cstdint>

#include "AcquisitionState.h"

namespace velmont {

// One channel's value from its four 7-bit payload bytes, sign-extended from 24 bits.
// Inline: it runs for every channel of every block.
inline std::int32_t DecodeChannelValue(const std::uint8_t* fourBytes) {
  std::int32_t v = fourBytes[0] * 131072 + fourBytes[1] * 1024 + fourBytes[2] * 8 + fourBytes[3];
  if (v > 0x7FFFFF) v -= 16777216;
  return v;
}

// Decodes the data block in BlockPayload (BlockPos - 1 bytes received, StreamByte its marker):
// stores the instant, counts and lists wrong lengths, checks each second mark, and flushes the
// recording during the last second of a screen.
void DecodeDataBlock(AcquisitionState& s);

}  // namespace velmont
