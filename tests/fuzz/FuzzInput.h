#pragma once
// How a fuzz input is read: four option bytes, then the text of config.txt, then the device's
// stream. Every byte string is a valid input; a short one simply has fewer stream bytes.
//
//   offset  bits     meaning
//   0       bit 0    "Save Stream" (recording)
//           bit 1    "Save Errors" (error.csv)
//           bit 2    "Save Shift" (shift.csv)
//           bit 3    one-second screen (else eight seconds)
//           bit 4    "High Pass"
//           bit 5    "Auto Scale"
//           bit 6    "RST Offset" left unchecked
//           bit 7    "Ext. Header" (config.txt is read at START)
//   1       % 6      channel count - 1 (1..6)
//           / 6 % 4  sample rate: 25, 100, 1000, 4000
//           / 24 % 2 plot image: 990 x 542 or a narrow 160 x 90
//           / 48     how long a header pause lasts: 0..5 further chunks fed before it ends
//   2       & 7      largest chunk: 1, 2, 3, 7, 16, 64, 512 or 4096 bytes
//           >> 3     seed of the chunk sizes
//   3                length L of config.txt (0: no file)
//   4 ..             L bytes of config.txt, then the stream
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmont::fuzz {

inline constexpr std::size_t OptionBytes = 4;
inline constexpr std::array<int, 4> SampleRates = {25, 100, 1000, 4000};
inline constexpr std::array<std::size_t, 8> LargestChunks = {1, 2, 3, 7, 16, 64, 512, 4096};

struct FuzzOptions {
  bool saveStream = false;
  bool saveErrors = false;
  bool saveShift = false;
  int screenSeconds = 8;
  bool highPass = false;
  bool autoScale = false;
  bool resetOffset = true;
  bool extHeader = false;
  int channels = 3;
  int sampleRate = 100;
  int plotWidth = 990;
  int plotHeight = 542;
  int pauseChunks = 0;
  std::size_t largestChunk = 1;
  std::uint32_t chunkSeed = 0;
  bool writeConfig = false;
  std::string config;
};

struct FuzzInput {
  FuzzOptions options;
  const std::uint8_t* stream = nullptr;
  std::size_t streamSize = 0;
};

// False when the input is too short to hold the option bytes.
inline bool ReadFuzzInput(const std::uint8_t* data, std::size_t size, FuzzInput& in) {
  if (size < OptionBytes) return false;
  FuzzOptions& o = in.options;
  o.saveStream = (data[0] & 0x01) != 0;
  o.saveErrors = (data[0] & 0x02) != 0;
  o.saveShift = (data[0] & 0x04) != 0;
  o.screenSeconds = (data[0] & 0x08) != 0 ? 1 : 8;
  o.highPass = (data[0] & 0x10) != 0;
  o.autoScale = (data[0] & 0x20) != 0;
  o.resetOffset = (data[0] & 0x40) == 0;
  o.extHeader = (data[0] & 0x80) != 0;
  o.channels = data[1] % 6 + 1;
  o.sampleRate = SampleRates[data[1] / 6 % 4];
  const bool narrow = data[1] / 24 % 2 != 0;
  o.plotWidth = narrow ? 160 : 990;
  o.plotHeight = narrow ? 90 : 542;
  o.pauseChunks = data[1] / 48;
  o.largestChunk = LargestChunks[data[2] & 7];
  o.chunkSeed = data[2] >> 3;
  const std::size_t configLength = std::min<std::size_t>(data[3], size - OptionBytes);
  o.writeConfig = configLength > 0;
  o.config.assign(reinterpret_cast<const char*>(data + OptionBytes), configLength);
  in.stream = data + OptionBytes + configLength;
  in.streamSize = size - OptionBytes - configLength;
  return true;
}

// Chunk sizes from a small generator seeded by the input, so that a crash replays exactly.
class ChunkSizes {
 public:
  ChunkSizes(std::uint32_t seed, std::size_t largest) : state_(seed * 2654435761u + 1), largest_(largest) {}
  std::size_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return 1 + state_ % largest_;
  }

 private:
  std::uint32_t state_;
  std::size_t largest_;
};

}  // namespace velmont::fuzz
