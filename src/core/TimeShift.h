/*
 * Declares the time-shift block decoder, which reads both payload bytes from the state.
 */
#pragma once
#include "AcquisitionState.h"

namespace velmont {

// Bytes high 1, low 2 give 1*128+2 = 130 ticks; 130 * 2.44140625 = 317.38, so 317 microseconds.
void DecodeShiftBlock(AcquisitionState& s);

}  // namespace velmont
