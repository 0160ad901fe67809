#include "Stamps.h"

namespace velmont {

void WriteEndStamp(AcquisitionState&) {}
void PatchStartGps(AcquisitionState&) {}
void WriteStartStamp(AcquisitionState&) {}
std::string SafeNameField(std::string_view f) { return std::string(f); }
std::string BuildFinalFileName(const AcquisitionState&) { return {}; }

}  // namespace velmont
