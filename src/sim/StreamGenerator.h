#pragma once
// The simulated logger: produces the device's byte stream, one second at a time, together with the
// ground truth of what it sent.
//
// After power-up (Preamble) the device sends its boot text blocks and its header block. Then, per
// second, in this order:
//   0x9F data block   (the first sample instant of the second carries the second mark)
//   0xA0 GPS block    (76 characters, the GPS time of that second mark)
//   0xB0 shift block  (two 7-bit bytes, high first: the time shift in ticks of 1/409600 s)
//   0x80 data blocks  (the other SampleRate - 1 instants)
// Before the GPS fix (SimConfig::gpsAfterSeconds) the GPS and shift blocks are left out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ChannelSource.h"
#include "Random.h"
#include "SimConfig.h"

namespace velmont::sim {

enum class BlockFate : std::uint8_t {
  Intact,   // sent as it should be
  Short,    // payload bytes missing at the end
  Long,     // extra payload bytes
  Dropped,  // not sent at all
  Cut,      // the stream ended inside it
};

struct InstantTruth {
  std::array<std::int32_t, 6> values{};  // channel 1..ChannelCount at 0..ChannelCount-1
  bool secondMark = false;               // sent with 0x9F
  BlockFate fate = BlockFate::Intact;
  int payloadBytes = 0;  // payload bytes actually sent
};

struct SecondTruth {
  std::int64_t index = 0;       // 0-based second of the stream
  std::int64_t gpsSeconds = 0;  // GPS time of the second mark, as the GPS block names it
  // The UTC time the mark sample means, microseconds since 1970: the UTC second of gpsSeconds minus
  // the time shift (the GPS second falls that long after the device's sample second).
  std::int64_t markUtcMicros = 0;
  std::string gpsText;  // as sent; empty when no GPS block was sent
  int shiftTicks = -1;  // -1 when no time-shift block was sent
  std::vector<InstantTruth> instants;
  int garbageBytes = 0;
  bool midHeader = false;
  bool suddenEnd = false;  // the stream stops inside this second
};

// Where each block of a second ends in the appended bytes and at which moment of the second (in
// seconds after its second mark) the device starts sending it. Used to pace the line.
struct BlockTime {
  std::size_t end;   // offset in the output vector just after the block
  double atSeconds;  // 0 <= atSeconds < 1
};

// The UTC time (microseconds since 1970) that instant i of a second means.
std::int64_t InstantUtcMicros(const SecondTruth& second, int instant, int sampleRate);

class StreamGenerator {
 public:
  // Throws std::invalid_argument with CheckConfig's text for an unusable configuration.
  explicit StreamGenerator(const SimConfig& config);

  const SimConfig& Config() const { return config_; }

  // Boot text blocks and the header block, as configured.
  void Preamble(std::vector<std::uint8_t>& out) const;

  // Appends the next second of the stream. Returns false (appending nothing) once the stream is
  // over: the configured number of seconds sent, or a sudden end in the previous second.
  bool AppendSecond(std::vector<std::uint8_t>& out, SecondTruth* truth = nullptr,
                    std::vector<BlockTime>* times = nullptr);

  bool Ended() const { return ended_; }
  std::int64_t NextSecond() const { return second_; }

 private:
  // What a second holds besides its samples, drawn at its start.
  struct SecondPlan {
    std::int64_t gpsSeconds = 0;  // the GPS time of its second mark
    bool noMark = false, badTag = false, midHeader = false, suddenEnd = false;
    bool hasFix = false;  // the GPS and time-shift blocks are sent
    int shiftTicks = 0;
  };
  // The faults of one data block.
  struct BlockFaults {
    bool garbage = false, dropped = false, isShort = false, isLong = false;
  };
  // The bytes being appended, and where each block ends (when the caller paces the line).
  struct Output {
    std::vector<std::uint8_t>& bytes;
    std::vector<BlockTime>* times;
    double atSeconds = 0;  // the moment of the second at which the current instant's blocks start
    void BlockEnds() {
      if (times) times->push_back({bytes.size(), atSeconds});
    }
  };

  SecondPlan PlanSecond();
  BlockFaults DrawBlockFaults(int instant);
  void StartTruth(const SecondPlan& plan, SecondTruth& truth) const;
  // A data block as its faults leave it (cut: the stream ends inside it); what was sent.
  InstantTruth AppendDataBlock(Output& out, const std::array<std::int32_t, 6>& values, bool mark, bool cut,
                               const BlockFaults& faults);
  // Returns the GPS block's text.
  std::string AppendGpsBlock(Output& out, const SecondPlan& plan);
  void AppendShiftBlock(Output& out, int shiftTicks);
  bool FaultThisSecond(FaultKind kind);
  bool FaultThisBlock(FaultKind kind, int instant);
  void AppendGarbage(std::vector<std::uint8_t>& out, SecondTruth* truth);

  SimConfig config_;
  std::string headerRecord_;
  std::vector<ChannelSource> sources_;
  Random faultRandom_;
  Random deviceRandom_;  // satellites, shift jitter, garbage
  std::int64_t second_ = 0;
  std::int64_t gpsBlocksSent_ = 0;
  int satellites_ = 7;
  int blockFaultInstant_ = 0;
  std::int64_t gpsJump_ = 0;  // seconds the GPS time has jumped so far
  bool anyBlockFault_ = false;
  bool ended_ = false;
};

}  // namespace velmont::sim
