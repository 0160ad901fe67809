#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "AcquisitionState.h"
#include "ChannelArray.h"
#include "Constants.h"
#include "View.h"

namespace velmont {

// What the checks need of each channel (1-based) of the screen, gathered in one pass.
struct ScreenStats {
  std::int64_t instants = 0;  // the instants the checks cover
  ChannelArray largest{}, smallest{};
  std::array<long double, MaxChannels + 1> sumOfSquares{};  // about ChannelOffset; instants >= 2 only
};
ScreenStats MeasureScreen(const AcquisitionState& s);

// Each measures the screen itself; the overloads take what MeasureScreen gave for the same screen.
void NoiseCheck(AcquisitionState& s, View& v);
void SignalCheck(AcquisitionState& s, View& v);
void NoiseCheck(AcquisitionState& s, View& v, const ScreenStats& stats);
void SignalCheck(AcquisitionState& s, View& v, const ScreenStats& stats);

// (value, unit) with unit " V", " mV" or " uV".
std::pair<double, std::string> ScaleToVoltUnit(double volts);
// Fixed point, a half away from zero, "." always, right-aligned in `width` (a longer text is not cut).
std::string FormatFixed(double value, int decimals, int width);

}  // namespace velmont
