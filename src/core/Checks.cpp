#include "Checks.h"

namespace velmont {

void NoiseCheck(AcquisitionState&, View&) {}
void SignalCheck(AcquisitionState&, View&) {}
std::pair<double, std::string> ScaleToVoltUnit(double v) { return {v, " V"}; }
std::string FormatFixed(double, int, int) { return {}; }

}  // namespace velmont
