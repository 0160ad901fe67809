/*
 * Checks received GPS blocks and decodes their fields into state.
 */
#pragma once
#include "AcquisitionState.h"

namespace velmont {

void CheckGpsBlock(AcquisitionState& s);
void DecodeGpsBlock(AcquisitionState& s);

}  // namespace velmont
