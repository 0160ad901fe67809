#pragma once
// One channel's simulated converter output: offset, sine and Gaussian noise in counts, rounded and
// clipped to the 24-bit range. Reproducible from its seed; the phase is taken afresh at each second
// so that rounding never accumulates.
#include <cstdint>

#include "Random.h"
#include "SimConfig.h"

namespace velmont::sim {

inline constexpr std::int32_t MinCount = -8388608;
inline constexpr std::int32_t MaxCount = 8388607;

class ChannelSource {
 public:
  ChannelSource(const ChannelSignal& signal, int sampleRate, std::uint64_t seed);

  // Positions the sine at the first instant of second `secondIndex` of the stream.
  void StartSecond(std::int64_t secondIndex);
  std::int32_t Next();

 private:
  ChannelSignal signal_;
  int rate_;
  Random random_;
  double cos_ = 1.0, sin_ = 0.0;          // the sine's phasor at the current instant
  double stepCos_ = 1.0, stepSin_ = 0.0;  // its rotation per instant
  std::uint64_t spareBits_ = 0;
  bool haveSpare_ = false;
};

}  // namespace velmont::sim
