#pragma once
#include <string>
#include <string_view>

#include "AcquisitionState.h"

namespace velmont {

void WriteEndStamp(AcquisitionState& s);
void PatchStartGps(AcquisitionState& s);
void WriteStartStamp(AcquisitionState& s);

// A device-supplied field made safe for a file name: every character other than an ASCII letter,
// digit, '-' or '_' becomes '_'.
std::string SafeNameField(std::string_view field);
// MMDDhhmm.NNN from the current GPS texts and DeviceNumber, each field made safe, at most 14 characters.
std::string BuildFinalFileName(const AcquisitionState& s);

}  // namespace velmont
