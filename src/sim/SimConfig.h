#pragma once
// Everything the simulated logger can be asked to do: line, recording parameters, GPS, per-channel
// signals and faults. Plain data; the command line (SimOptions) and the demo fill it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmont::sim {

// One channel's signal in counts: offset + amplitude * sin(2 pi frequency t) + Gaussian noise,
// rounded and clipped to the converter's 24-bit range.
struct ChannelSignal {
  double offset = 0.0;
  double frequencyHz = 1.0;
  double amplitude = 100000.0;
  double noiseSigma = 50.0;
};

enum class FaultKind {
  ShortBlock,  // a data block loses payload bytes at its end
  LongBlock,   // a data block carries extra 7-bit payload bytes
  DropBlock,   // a plain data block is not sent at all
  BadGpsTag,   // the GPS block's "TM" tag is corrupted
  Garbage,     // a few line-noise bytes between two blocks
  NoMark,      // the second's first data block comes without its second mark
  MidHeader,   // a header block in the middle of a second
  SuddenEnd,   // the stream stops in the middle of a block (cable unplugged)
  GpsJump,     // from this second on the GPS time sent is GpsJumpSeconds ahead (a receiver's clock jump)
};
inline constexpr int GpsJumpSeconds = 3;

// A fault either strikes at one given second (0 = the first second of the stream) or at random with
// a probability per chance: per data block for the block faults and garbage, per second otherwise.
struct FaultRule {
  FaultKind kind = FaultKind::ShortBlock;
  double probability = 0.0;
  std::optional<std::int64_t> atSecond;
};

struct SimConfig {
  int channels = 3;
  int sampleRate = 100;
  int gain = 16;
  int baud = 460800;
  std::string deviceNumber = "001";
  std::string firmwareVersion = "V1.0sim";
  std::optional<std::int64_t> seconds;  // stream length; empty = until stopped
  // GPS time of the first second, in seconds since 1980-01-06 00:00:00 (GPS epoch).
  std::int64_t startGpsSeconds = 0;
  int leapSeconds = 18;
  std::uint64_t seed = 1;
  bool bootText = true;
  bool header = true;
  int gpsAfterSeconds = 0;  // no GPS fix (no GPS and shift blocks) during the first N seconds
  int temperatureEvery =
      0;  // the first GPS block and every N-th after it carry the temperature sentence; 0 = never
  double temperatureCelsius = 23.5;
  int shiftStartTicks = 2000;  // first time-shift value, ticks of 1/409600 s
  double shiftDriftTicksPerSecond = 0.25;
  bool shiftJitter = true;  // the measured shift wanders by up to one tick from second to second
  // Channel 1..6 at 0..5; by default channel c is a sine of c Hz, so the traces tell apart.
  std::vector<ChannelSignal> signals = {{0.0, 1.0, 100000.0, 50.0}, {0.0, 2.0, 100000.0, 50.0},
                                        {0.0, 3.0, 100000.0, 50.0}, {0.0, 4.0, 100000.0, 50.0},
                                        {0.0, 5.0, 100000.0, 50.0}, {0.0, 6.0, 100000.0, 50.0}};
  std::vector<FaultRule> faults;
};

// Bytes per second the configured stream puts on the line (faults aside): one data block per
// instant, one GPS block and one time-shift block per second.
std::int64_t StreamBytesPerSecond(const SimConfig& config);
// What the line carries: 10 bits per byte (start, 8 data, stop).
std::int64_t LineBytesPerSecond(int baud);
// An empty text when the configuration is usable, else why not (with the numbers).
std::string CheckConfig(const SimConfig& config);

// GPS seconds of a civil date and time on the GPS time scale, and back.
std::int64_t GpsSecondsFromCivil(int year, int month, int day, int hour, int minute, int second);
struct CivilTime {
  int year, month, day, hour, minute, second;
};
CivilTime CivilFromGpsSeconds(std::int64_t gpsSeconds);
// The system clock's current time as GPS seconds (UTC + leap seconds), for a live stream.
std::int64_t GpsSecondsNow(int leapSeconds);

}  // namespace velmont::sim
