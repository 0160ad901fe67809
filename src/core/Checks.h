#pragma once
#include <string>
#include <utility>

#include "AcquisitionState.h"
#include "View.h"

namespace velmont {

void NoiseCheck(AcquisitionState& s, View& v);
void SignalCheck(AcquisitionState& s, View& v);

// (value, unit) with unit " V", " mV" or " uV".
std::pair<double, std::string> ScaleToVoltUnit(double volts);
// Fixed point, a half away from zero, "." always, right-aligned in `width` (a longer text is not cut).
std::string FormatFixed(double value, int decimals, int width);

}  // namespace velmont
