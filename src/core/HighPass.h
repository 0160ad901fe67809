#pragma once
#include <cstdint>

#include "AcquisitionState.h"
#include "View.h"

namespace velmont {

void SetUpHighPass(AcquisitionState& s);
// Filters channel c's new value x; returns the value to store.
std::int32_t HighPassStep(AcquisitionState& s, int channel, std::int32_t x);

// The "High Pass" box was clicked and is now `checked`.
void FilterCheckBoxClick(AcquisitionState& s, View& v, bool checked);
// The "RST Offset" box was clicked and is now `checked`.
void OffsetCheckBoxClick(AcquisitionState& s, bool checked);

}  // namespace velmont
