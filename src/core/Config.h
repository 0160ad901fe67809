#pragma once
#include "AcquisitionState.h"

namespace velmont {

// Reads WorkDir/config.txt when ExtHeaderRequested and builds the header record from it, or from
// the settings when it was not read.
void LoadConfig(AcquisitionState& s);

}  // namespace velmont
