#include "HighPass.h"

#include <algorithm>
#include <cmath>

#include "Rounding.h"

namespace velmont {

namespace {
// A negative shift (rates below 3 per second) or one of the word's width means nothing; the filter
// keeps within 0..30.
constexpr std::int32_t kMaxShift = 30;
}  // namespace

void SetUpHighPass(AcquisitionState& s) {
  // 2^k is the power of two nearest (on a log scale) to SampleRate / pi: a corner near 0.5 Hz.
  const long double rate = std::max<long double>(s.SampleRate, 1.0L);
  const long double k = std::log(rate / 3.14159265L) / std::log(2.0L);
  s.HighPassShift = static_cast<std::int32_t>(std::clamp<std::int64_t>(RoundHalfEven(k), 0, kMaxShift));
  for (int c = 1; c <= std::clamp(s.ChannelCount, 1, MaxChannels); ++c) s.HighPassAccumulator[c] = 0;
}

std::int32_t HighPassStep(AcquisitionState& s, int channel, std::int32_t x) {
  if (channel < 1 || channel > MaxChannels) return x;
  const int k = std::clamp(s.HighPassShift, 0, kMaxShift);
  std::int32_t& accumulator = s.HighPassAccumulator[channel];
  const std::int64_t y = static_cast<std::int64_t>(x) - accumulator;
  // Shift toward zero: -33 >> 5 moves the accumulator by -1, -31 >> 5 by nothing.
  const std::int64_t step = y >= 0 ? (y >> k) : -((-y) >> k);
  accumulator = static_cast<std::int32_t>(accumulator + step);
  return static_cast<std::int32_t>(y);
}

void FilterCheckBoxClick(AcquisitionState& s, View& v, bool checked) {
  if (checked) {
    s.HighPassOn = true;
    v.SetChecked(Control::OffsetCheckBox, false);
    OffsetCheckBoxClick(s, false);
    v.SetEnabled(Control::OffsetCheckBox, false);
  } else {
    s.HighPassOn = false;
    v.SetEnabled(Control::OffsetCheckBox, true);
    v.SetChecked(Control::OffsetCheckBox, true);
    OffsetCheckBoxClick(s, true);
  }
}

void OffsetCheckBoxClick(AcquisitionState& s, bool checked) {
  s.ResetOffset = checked;
}

}  // namespace velmont
