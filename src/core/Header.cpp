#include "Header.h"

namespace velmont {

void ParseHeader(AcquisitionState&) {}
void BuildHeaderFromConfig(AcquisitionState&) {}
void BuildHeaderFromSettings(AcquisitionState&) {}
std::string LimitToSupportedRange(AcquisitionState&) { return {}; }

}  // namespace velmont
