/*
 * Produces the simulated logger's byte stream one second at a time. For each second it can also
 * record what was meant to be sent (SecondTruth) and where each block ends. The constructor
 * validates the configuration and derives separate generators from the one seed: one for faults,
 * one for device quantities and one per channel signal. Preamble is written first. Each
 * AppendSecond then plans the second's faults, GPS time and shift, writes one data block per
 * instant with the GPS and shift blocks right after the first, and advances second_ until the
 * configured length or a sudden end.
 */
#include "StreamGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "DeviceTexts.h"
#include "GpsSentence.h"

namespace velmont::sim {
namespace {

constexpr std::uint8_t PlainDataMarker = 0x80;
constexpr std::uint8_t SecondMarkMarker = 0x9F;
constexpr std::uint8_t GpsBlockMarker = 0xA0;
constexpr std::uint8_t ShiftBlockMarker = 0xB0;
constexpr int ShiftTickRange = 16384;  // 14 bits

// These four kinds are drawn per data block rather than per second; when no rule names one of
// them, the per-block draws are skipped entirely.
bool IsBlockFault(FaultKind k) {
  return k == FaultKind::ShortBlock || k == FaultKind::LongBlock || k == FaultKind::DropBlock ||
         k == FaultKind::Garbage;
}

// A channel's value as four 7-bit bytes: bits 23-17, 16-10, 9-3, 2-0.
void EncodeValue(std::int32_t v, std::uint8_t* b) {
  // Masking to 24 bits keeps a negative value's two's-complement bits: -1 becomes 0xFFFFFF and is
  // sent as 0x7F 0x7F 0x7F 0x07, every byte below the 0x80 range of the markers.
  const auto u = static_cast<std::uint32_t>(v) & 0xFFFFFFu;
  b[0] = static_cast<std::uint8_t>((u >> 17) & 0x7F);
  b[1] = static_cast<std::uint8_t>((u >> 10) & 0x7F);
  b[2] = static_cast<std::uint8_t>((u >> 3) & 0x7F);
  b[3] = static_cast<std::uint8_t>(u & 0x07);
}

constexpr std::int64_t GpsEpochUnixSeconds = 315964800;  // 1980-01-06 00:00:00 UTC

}  // namespace

// Rounds to the nearest microsecond: instant 1 at 3 samples/s lies (1000000 + 1) / 3 = 333333 us
// after the mark.
std::int64_t InstantUtcMicros(const SecondTruth& second, int instant, int sampleRate) {
  return second.markUtcMicros + (std::int64_t{instant} * 1'000'000 + sampleRate / 2) / sampleRate;
}

StreamGenerator::StreamGenerator(const SimConfig& config)
    : config_(config), faultRandom_(config.seed ^ 0xFA0175EEDULL), deviceRandom_(config.seed ^ 0xDE71CEULL) {
  // Validation comes first, so nothing below is built from an unusable configuration; signals[c]
  // is in range because CheckConfig requires a signal for each channel.
  if (std::string why = CheckConfig(config_); !why.empty()) throw std::invalid_argument(why);
  headerRecord_ = BuildHeaderRecord(config_, config_.startGpsSeconds);
  const auto channels = static_cast<std::size_t>(config_.channels);
  // Each channel's source gets its own seed through the added c + 1.
  for (std::size_t c = 0; c < channels; ++c)
    sources_.emplace_back(config_.signals[c], config_.sampleRate,
                          config_.seed * 0x9E3779B97F4A7C15ULL + c + 1);
  // A fault tied to a given second strikes at this instant: mid-second, but at least 1, so it
  // never hits the second-mark block. At 1 sample/s only instant 0 exists. Examples: 100 samples/s
  // gives 50, 3 gives 1.
  blockFaultInstant_ = config_.sampleRate > 1 ? std::max(1, config_.sampleRate / 2) : 0;
  // Lets DrawBlockFaults skip all its draws when no per-block rule exists.
  anyBlockFault_ = std::any_of(config_.faults.begin(), config_.faults.end(),
                               [](const FaultRule& r) { return IsBlockFault(r.kind); });
}

void StreamGenerator::Preamble(std::vector<std::uint8_t>& out) const {
  if (config_.bootText)
    for (const auto& line : BootLines(config_)) AppendBootBlock(out, line);
  if (config_.header) AppendHeaderBlock(out, headerRecord_);
}

bool StreamGenerator::FaultThisSecond(FaultKind kind) {
  bool hit = false;
  for (const auto& r : config_.faults) {
    if (r.kind != kind) continue;
    // Every rule of the kind is checked without stopping at the first hit, so each random rule
    // takes its draw every time and later draws do not depend on earlier hits; rules tied to a
    // second draw nothing.
    if (r.atSecond ? *r.atSecond == second_ : faultRandom_.Chance(r.probability)) hit = true;
  }
  return hit;
}

bool StreamGenerator::FaultThisBlock(FaultKind kind, int instant) {
  bool hit = false;
  for (const auto& r : config_.faults) {
    if (r.kind != kind) continue;
    // A rule tied to a second hits only the one block at blockFaultInstant_ of that second.
    if (r.atSecond ? (*r.atSecond == second_ && instant == blockFaultInstant_)
                   : faultRandom_.Chance(r.probability))
      hit = true;
  }
  return hit;
}

// Line noise that the monitor skips: a marker it does not know, then a few 7-bit bytes.
void StreamGenerator::AppendGarbage(std::vector<std::uint8_t>& out, SecondTruth* truth) {
  // The count includes the marker byte: 1 to 8 bytes in all, a marker from 0xC0 to 0xDF followed
  // by 7-bit bytes.
  const int count = deviceRandom_.Between(1, 8);
  out.push_back(static_cast<std::uint8_t>(deviceRandom_.Between(0xC0, 0xDF)));
  for (int i = 1; i < count; ++i) out.push_back(static_cast<std::uint8_t>(deviceRandom_.Between(0, 0x7F)));
  if (truth) truth->garbageBytes += count;
}

StreamGenerator::SecondPlan StreamGenerator::PlanSecond() {
  SecondPlan plan;
  // Jumps accumulate: each hit moves this and every later second's GPS time a further
  // GpsJumpSeconds ahead.
  if (FaultThisSecond(FaultKind::GpsJump)) gpsJump_ += GpsJumpSeconds;
  plan.gpsSeconds = config_.startGpsSeconds + second_ + gpsJump_;
  // The per-second faults are drawn in a fixed order each second; reordering them changes which
  // faultRandom_ draws each kind receives for a given seed.
  plan.noMark = FaultThisSecond(FaultKind::NoMark);
  plan.badTag = FaultThisSecond(FaultKind::BadGpsTag);
  plan.midHeader = FaultThisSecond(FaultKind::MidHeader);
  plan.suddenEnd = FaultThisSecond(FaultKind::SuddenEnd);
  // GPS and shift blocks are sent from second gpsAfterSeconds on.
  plan.hasFix = second_ >= config_.gpsAfterSeconds;

  // The device's slow quantities change once per second whether or not they are sent.
  if (deviceRandom_.Chance(0.02)) satellites_ = std::clamp(satellites_ + deviceRandom_.Between(-1, 1), 4, 12);
  const double draw = deviceRandom_.Uniform();  // drawn either way: the rest of the stream stays the same
  const double jitter = config_.shiftJitter ? draw * 2 - 1 : 0.0;
  // Example: start 2000 ticks, drift 0.25, second 10, draw 0.65 gives jitter 0.3 and
  // llround(2002.8) = 2003.
  const auto drifted = static_cast<std::int64_t>(std::llround(
      config_.shiftStartTicks + config_.shiftDriftTicksPerSecond * static_cast<double>(second_) + jitter));
  // Wraps into 0..16383 even for a negative value: -5 gives 16379.
  plan.shiftTicks = static_cast<int>(((drifted % ShiftTickRange) + ShiftTickRange) % ShiftTickRange);
  return plan;
}

StreamGenerator::BlockFaults StreamGenerator::DrawBlockFaults(int instant) {
  BlockFaults faults;
  if (!anyBlockFault_) return faults;
  faults.garbage = FaultThisBlock(FaultKind::Garbage, instant);
  // The drop draw is taken before the instant test, so refusing to drop the block at instant 0
  // does not change the random sequence.
  faults.dropped = FaultThisBlock(FaultKind::DropBlock, instant) && instant > 0;
  faults.isShort = FaultThisBlock(FaultKind::ShortBlock, instant);
  faults.isLong = FaultThisBlock(FaultKind::LongBlock, instant);
  return faults;
}

void StreamGenerator::StartTruth(const SecondPlan& plan, SecondTruth& truth) const {
  truth = SecondTruth{};
  truth.index = second_;
  truth.gpsSeconds = plan.gpsSeconds;
  // 1/409600 s per tick = 625/256 us, rounded to whole microseconds half to even as the monitor reads it.
  const std::int64_t scaled = std::int64_t{plan.shiftTicks} * 625;
  std::int64_t shiftMicros = scaled / 256;
  const std::int64_t rest = scaled % 256;
  // Example: 2000 ticks give 1250000 / 256 = 4882 us with remainder 208, above half, so 4883 us.
  if (rest > 128 || (rest == 128 && shiftMicros % 2 == 1)) ++shiftMicros;
  // The mark lies the shift before the whole UTC second. GPS time becomes UTC by subtracting the
  // leap seconds, then Unix time by adding the epoch offset, then microseconds.
  truth.markUtcMicros =
      (plan.gpsSeconds - config_.leapSeconds + GpsEpochUnixSeconds) * 1'000'000 - shiftMicros;
  // One entry per instant; AppendSecond fills them and trims the vector when a block is cut.
  truth.instants.resize(static_cast<std::size_t>(config_.sampleRate));
  truth.midHeader = plan.midHeader;
  truth.suddenEnd = plan.suddenEnd;
}

InstantTruth StreamGenerator::AppendDataBlock(Output& out, const std::array<std::int32_t, 6>& values,
                                              bool mark, bool cut, const BlockFaults& faults) {
  const int payload = 4 * config_.channels;
  // Room for a marker, six channels and up to 3 extra bytes of a long block, so the extra bytes
  // always fit.
  std::uint8_t block[1 + 4 * 6 + 3];
  block[0] = mark ? SecondMarkMarker : PlainDataMarker;
  for (std::size_t c = 0; c < sources_.size(); ++c) EncodeValue(values[c], block + 1 + 4 * c);
  int sent = payload;
  BlockFate fate = BlockFate::Intact;
  // The fates exclude one another in this order: a cut beats a drop, a drop beats a short block, a
  // short block beats a long one. A sent value of -1 means nothing is written.
  if (cut) {
    sent = payload / 2;
    fate = BlockFate::Cut;
  } else if (faults.dropped) {
    sent = -1;
    fate = BlockFate::Dropped;
  } else if (faults.isShort) {
    // Leaves 0 to payload - 1 payload bytes: with 3 channels (12 bytes), a draw of 5 sends 7.
    sent = payload - deviceRandom_.Between(1, payload);
    fate = BlockFate::Short;
  } else if (faults.isLong) {
    const int extra = deviceRandom_.Between(1, 3);
    for (int k = 0; k < extra; ++k)
      block[1 + payload + k] = static_cast<std::uint8_t>(deviceRandom_.Between(0, 0x7F));
    sent = payload + extra;
    fate = BlockFate::Long;
  }
  if (sent >= 0) {
    out.bytes.insert(out.bytes.end(), block, block + 1 + sent);
    out.BlockEnds();
  }
  InstantTruth t;
  t.values = values;
  // A dropped block carries no second mark, even when it was meant to.
  t.secondMark = mark && sent >= 0;
  t.fate = fate;
  t.payloadBytes = std::max(sent, 0);
  return t;
}

std::string StreamGenerator::AppendGpsBlock(Output& out, const SecondPlan& plan) {
  GpsSentenceInput gps;
  gps.gpsSeconds = plan.gpsSeconds;
  gps.leapSeconds = config_.leapSeconds;
  gps.satellites = satellites_;
  gps.badTag = plan.badTag;
  // Counts GPS blocks sent, not seconds, so the temperature goes on the first block sent and every
  // temperatureEvery-th after it, even when early seconds sent no GPS block.
  gps.temperatureSentence = config_.temperatureEvery > 0 && gpsBlocksSent_ % config_.temperatureEvery == 0;
  // The temperature wanders by up to 0.5 degrees around the configured value, with a 600-second
  // period.
  gps.temperatureCelsius =
      config_.temperatureCelsius + 0.5 * std::sin(2 * std::numbers::pi * static_cast<double>(second_) / 600);
  std::string text = BuildGpsText(gps);
  out.bytes.push_back(GpsBlockMarker);
  out.bytes.insert(out.bytes.end(), text.begin(), text.end());
  out.BlockEnds();
  ++gpsBlocksSent_;
  return text;
}

void StreamGenerator::AppendShiftBlock(Output& out, int shiftTicks) {
  out.bytes.push_back(ShiftBlockMarker);
  // The 14-bit shift goes out as two 7-bit bytes, high part first: 2003 becomes 15 and 83.
  out.bytes.push_back(static_cast<std::uint8_t>(shiftTicks >> 7));
  out.bytes.push_back(static_cast<std::uint8_t>(shiftTicks & 0x7F));
  out.BlockEnds();
}

bool StreamGenerator::AppendSecond(std::vector<std::uint8_t>& bytes, SecondTruth* truth,
                                   std::vector<BlockTime>* times) {
  // Once ended, each later call returns false without writing. The second holding a cut block
  // still returns true; the call after it ends.
  if (ended_ || (config_.seconds && second_ >= *config_.seconds)) {
    ended_ = true;
    return false;
  }
  const SecondPlan plan = PlanSecond();
  if (truth) StartTruth(plan, *truth);
  for (auto& s : sources_) s.StartSecond(second_);
  // Reserves the second's usual size plus slack for garbage, mid-second headers and long blocks.
  bytes.reserve(bytes.size() + static_cast<std::size_t>(StreamBytesPerSecond(config_)) + 1024);

  const int rate = config_.sampleRate;
  // A sudden end cuts the block at mid-second; -1 never matches an instant.
  const int endInstant = plan.suddenEnd ? rate / 2 : -1;
  // When a mid-second header and a sudden end fall in one second, the header is written just
  // before the cut block at the same instant.
  const int headerInstant = rate / 2;
  Output out{bytes, times};
  std::array<std::int32_t, 6> values{};
  for (int i = 0; i < rate; ++i) {
    out.atSeconds = static_cast<double>(i) / rate;
    // Every source advances at every instant, also for dropped and cut blocks, so the signal keeps
    // its timing.
    for (std::size_t c = 0; c < sources_.size(); ++c) values[c] = sources_[c].Next();
    const BlockFaults faults = DrawBlockFaults(i);
    if (faults.garbage) {
      AppendGarbage(bytes, truth);
      out.BlockEnds();
    }
    if (plan.midHeader && i == headerInstant) {
      AppendHeaderBlock(bytes, headerRecord_);
      out.BlockEnds();
    }
    // Only instant 0 carries the second mark, and not when the no-mark fault struck.
    const InstantTruth sent = AppendDataBlock(out, values, i == 0 && !plan.noMark, i == endInstant, faults);
    if (truth) truth->instants[static_cast<std::size_t>(i)] = sent;
    if (sent.fate == BlockFate::Cut) {
      // The truth keeps only the instants up to the cut one; the rest of the second is never sent.
      if (truth) truth->instants.resize(static_cast<std::size_t>(i) + 1);
      ended_ = true;
      break;
    }
    // GPS and shift follow the first data block whether or not it carried the mark.
    if (i == 0 && plan.hasFix) {
      std::string gpsText = AppendGpsBlock(out, plan);
      AppendShiftBlock(out, plan.shiftTicks);
      if (truth) {
        truth->gpsText = std::move(gpsText);
        truth->shiftTicks = plan.shiftTicks;
      }
    }
  }
  ++second_;
  return true;
}

}  // namespace velmont::sim
