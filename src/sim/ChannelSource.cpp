/*
 * Produces one channel's counts sample by sample. The constructor derives the sine's rotation per
 * sample, StartSecond re-anchors the phase from the second index, and Next adds the noise,
 * advances the phasor and rounds the result.
 */
#include "ChannelSource.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmont::sim {

ChannelSource::ChannelSource(const ChannelSignal& signal, int sampleRate, std::uint64_t seed)
    : signal_(signal), rate_(sampleRate), random_(seed) {
  // This is the angle per sample: at 1 Hz and 100 samples per second, the step is 2π/100.
  const double step = 2 * std::numbers::pi * signal_.frequencyHz / rate_;
  stepCos_ = std::cos(step);
  stepSin_ = std::sin(step);
}

void ChannelSource::StartSecond(std::int64_t secondIndex) {
  // Whole cycles drop out: only the fraction of frequency x seconds matters.
  const double turns = std::fmod(signal_.frequencyHz * static_cast<double>(secondIndex), 1.0);
  cos_ = std::cos(2 * std::numbers::pi * turns);
  sin_ = std::sin(2 * std::numbers::pi * turns);
}

std::int32_t ChannelSource::Next() {
  double v = signal_.offset + signal_.amplitude * sin_;
  if (signal_.noiseSigma > 0) {
    std::uint32_t bits;
    // Each 64-bit draw serves two samples: the high half now and the low half on the next call.
    if (haveSpare_) {
      bits = static_cast<std::uint32_t>(spareBits_);
    } else {
      spareBits_ = random_.Next();
      bits = static_cast<std::uint32_t>(spareBits_ >> 32);
    }
    haveSpare_ = !haveSpare_;
    v += signal_.noiseSigma * StandardNormalFromBits(bits);
  }
  // Rotates the phasor by one step with the angle-addition formulas. c holds the new cosine so
  // that the old cosine is still there for the sine.
  const double c = cos_ * stepCos_ - sin_ * stepSin_;
  sin_ = sin_ * stepCos_ + cos_ * stepSin_;
  cos_ = c;
  // The value is rounded to the nearest count and then clipped, so a large offset saturates at
  // MaxCount instead of overflowing.
  v = std::clamp(std::nearbyint(v), static_cast<double>(MinCount), static_cast<double>(MaxCount));
  return static_cast<std::int32_t>(v);
}

}  // namespace velmont::sim
