#pragma once
// Helpers for the simulator tests: a stream cut into blocks at its marker bytes, and an independent
// reading of a data block's payload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "StreamGenerator.h"

namespace velmont::testing {

struct RawBlock {
  std::uint8_t marker = 0;
  std::vector<std::uint8_t> payload;
  std::string Text() const { return std::string(payload.begin(), payload.end()); }
};

// Cuts at every byte >= 0x80; bytes before the first marker are dropped.
inline std::vector<RawBlock> SplitBlocks(const std::vector<std::uint8_t>& bytes) {
  std::vector<RawBlock> blocks;
  for (std::uint8_t b : bytes) {
    if (b >= 0x80)
      blocks.push_back({b, {}});
    else if (!blocks.empty())
      blocks.back().payload.push_back(b);
  }
  return blocks;
}

// Channel c (0-based) of a data block payload: four 7-bit bytes, bits 23-17, 16-10, 9-3, 2-0.
inline std::int32_t ValueAt(const std::vector<std::uint8_t>& payload, std::size_t c) {
  const std::uint8_t* b = payload.data() + 4 * c;
  std::int32_t v = (b[0] << 17) | (b[1] << 10) | (b[2] << 3) | b[3];
  return v > 0x7FFFFF ? v - 0x1000000 : v;
}

// A small configuration whose stream is quick to check.
inline sim::SimConfig SmallConfig(int channels, int rate, int seconds) {
  sim::SimConfig c;
  c.channels = channels;
  c.sampleRate = rate;
  c.seconds = seconds;
  c.startGpsSeconds = sim::GpsSecondsFromCivil(2024, 3, 1, 12, 0, 0);
  for (std::size_t i = 0; i < 6; ++i) {
    const double number = static_cast<double>(i + 1);
    c.signals[i] = {1000.0 * number * (i % 2 ? -1 : 1), number, 2e6, 300.0};
  }
  return c;
}

struct Generated {
  std::vector<std::uint8_t> preamble;
  std::vector<std::uint8_t> bytes;  // the seconds after the preamble
  std::vector<sim::SecondTruth> truth;
};

inline Generated Generate(const sim::SimConfig& config) {
  Generated g;
  sim::StreamGenerator gen(config);
  gen.Preamble(g.preamble);
  sim::SecondTruth t;
  while (gen.AppendSecond(g.bytes, &t)) g.truth.push_back(t);
  return g;
}

}  // namespace velmont::testing
