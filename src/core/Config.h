#pragma once
#include <string>

#include "AcquisitionState.h"

namespace velmont {

// Reads WorkDir/config.txt when ExtHeaderRequested and builds the header record from it, or from
// the settings when it was not read; ExtHeaderLoaded tells which. Returns a status-bar text when
// values had to be changed or left out (a channel count or sample rate the system cannot work with,
// entries after the 20th), "" otherwise; the caller shows it.
std::string LoadConfig(AcquisitionState& s);

}  // namespace velmont
