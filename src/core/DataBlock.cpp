#include "DataBlock.h"

namespace velmont {

std::int32_t DecodeChannelValue(const std::uint8_t*) { return 0; }
void DecodeDataBlock(AcquisitionState&) {}

}  // namespace velmont
