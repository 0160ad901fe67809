/*
 * Drives the miniSEED export from the stream's block callbacks. Data, GPS and shift blocks go into
 * the SampleTimer, which calls TakeInstant for each timed instant. TakeInstant logs the instant
 * once in the shared InstantLog and adds each channel's value to its RecordPacker, whose records
 * return through HandOut to every sink. Each callback closes with EndBatch. Between StreamEnded
 * and the next StreamStarted, every callback returns at once on running_.
 */
#include "MiniSeedExport.h"

#include <string_view>

#include "CivilTime.h"
#include "Constants.h"
#include "DataBlock.h"
#include "FieldText.h"

namespace velmont {
namespace {

constexpr std::string_view PositionTag = ">RPV";  // any other tag: a temperature block

bool InRange(std::int64_t v, std::int64_t low, std::int64_t high) {
  return v >= low && v <= high;
}

bool AllDigits(const std::string& text, std::size_t width) {
  if (text.size() != width) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The UTC second a GPS block names, from its own time and date fields; none when they are not a
// valid time.
std::optional<std::int64_t> GpsUtcSecond(const AcquisitionState& s) {
  for (const std::string* f : {&s.GpsTime.Hour, &s.GpsTime.Minute, &s.GpsTime.Second, &s.GpsTime.Day,
                               &s.GpsTime.Month, &s.GpsTime.Year})
    if (!AllDigits(*f, 2)) return std::nullopt;
  const auto hour = DecimalValue(s.GpsTime.Hour), minute = DecimalValue(s.GpsTime.Minute),
             second = DecimalValue(s.GpsTime.Second);
  const auto day = DecimalValue(s.GpsTime.Day), month = DecimalValue(s.GpsTime.Month),
             year = 2000 + DecimalValue(s.GpsTime.Year);
  if (!InRange(hour, 0, 23) || !InRange(minute, 0, 59) || !InRange(second, 0, 60) || !InRange(month, 1, 12) ||
      !InRange(day, 1, 31))
    return std::nullopt;
  const std::int64_t days =
      DaysFromCivil(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
  // DaysFromCivil counts from 1970, so the result is seconds since 1970 UTC.
  return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

}  // namespace

MiniSeedExport::MiniSeedExport(const ExportSettings& settings, SampleTimer::PcClock pcClock)
    : settings_(settings),
      latencyUs_(static_cast<std::int64_t>(settings.latencySeconds * 1e6)),
      timer_(settings.shiftCorrection, std::move(pcClock),
             [this](const TimedInstant& i) { TakeInstant(i); }) {}

MiniSeedExport::~MiniSeedExport() {
  StreamEnded();
}

void MiniSeedExport::SetUp(const AcquisitionState& s) {
  // Channels are clamped to 1..MaxChannels and the rate to at least 1. Codes are set for every
  // channel, but a packer exists only for channels up to channels_, and the rest stay null.
  channels_ = std::clamp(s.ChannelCount, 1, MaxChannels);
  rate_ = std::max(1, s.SampleRate);
  deviceNumber_ = s.NoDeviceHeader ? std::string() : s.DeviceNumber;
  for (int c = 1; c <= MaxChannels; ++c) {
    const auto i = static_cast<std::size_t>(c);
    codes_[i] = CodesForChannel(settings_, c, rate_, deviceNumber_);
    packers_[i].reset();
    if (c <= channels_)
      packers_[i] = std::make_unique<RecordPacker>(codes_[i], rate_, instants_,
                                                   [this](const MiniSeedRecord& r) { HandOut(r); });
  }
  timer_.Restart(rate_);
}

void MiniSeedExport::StreamStarted(const AcquisitionState& s) {
  // Ends any acquisition still running first, so its held samples are packed and the sinks hear
  // AcquisitionEnded before the new one starts.
  StreamEnded();
  running_ = true;
  SetUp(s);
}

void MiniSeedExport::DataBlock(const AcquisitionState& s, bool secondMark) {
  if (!running_) return;
  // A block with the error flag, or with a payload that does not match the channel count, still
  // goes to the timer, with zero values and correct set to false.
  const bool layoutOk = s.ChannelCount == channels_ && s.BlockPayloadLength == 4 * channels_;
  const bool correct = !s.BlockErrorFlag && layoutOk;
  std::array<std::int32_t, 6> values{};
  if (correct)
    for (int c = 0; c < channels_; ++c)
      values[static_cast<std::size_t>(c)] =
          DecodeChannelValue(&s.BlockPayload[static_cast<std::size_t>(4 * c + 1)]);
  timer_.DataBlock(secondMark, correct, secondMark && s.SpsErrorFlag, values);
  EndBatch();
}

void MiniSeedExport::GpsBlock(const AcquisitionState& s) {
  if (!running_ || s.GpsBlockError || FieldAt(s.GpsText, 1, PositionTag.size()) != PositionTag) return;
  const auto second = GpsUtcSecond(s);
  if (!second) return;
  // The whole-second offset is added before converting to microseconds: second 100 with offset -1
  // gives 99,000,000.
  const std::int64_t anchor = (*second + settings_.gpsSecondOffset) * 1'000'000;
  timer_.GpsSecond(anchor, static_cast<int>(DecimalValue(s.GpsSatellites)));
  EndBatch();
}

void MiniSeedExport::ShiftBlock(const AcquisitionState& s) {
  if (!running_) return;
  timer_.Shift(s.ShiftMicroseconds);
  EndBatch();
}

void MiniSeedExport::HeaderBlock(const AcquisitionState& s) {
  if (!running_) return;
  const std::string device = s.NoDeviceHeader ? std::string() : s.DeviceNumber;
  if (s.ChannelCount == channels_ && s.SampleRate == rate_ && device == deviceNumber_) {
    timer_.Break();
    return;
  }
  // New codes or a new sample rate: what was held leaves under the old ones.
  timer_.Finish();
  FlushAll();
  // EndBatch comes before SetUp, so the sinks write out the old records before the packers are
  // replaced.
  EndBatch();
  SetUp(s);
}

void MiniSeedExport::StreamEnded() noexcept {
  if (!running_) return;
  // Cleared first so that the destructor's call, after an explicit StreamEnded, returns at once.
  running_ = false;
  try {
    timer_.Finish();
    FlushAll();
  } catch (...) {
    // Out of memory while packing: what is left cannot be packed.
  }
  EndBatch();
  for (RecordSink* sink : sinks_) sink->AcquisitionEnded();
}

void MiniSeedExport::TakeInstant(const TimedInstant& instant) {
  // dayStartUs_ starts at 0, so an instant at 90,000,000,000 us is a new day and moves it to
  // 86,400,000,000.
  const bool newDay = instant.timeUs < dayStartUs_ || instant.timeUs - dayStartUs_ >= MicrosPerDay;
  if (newDay) dayStartUs_ = DayNumber(instant.timeUs) * MicrosPerDay;
  const std::int64_t index = instants_.Append(
      InstantLog::Make(instant.timeUs, instant.quality, instant.clockLocked, instant.questionable));
  for (int c = 1; c <= channels_; ++c) {
    RecordPacker& packer = *packers_[static_cast<std::size_t>(c)];
    // A record never spans a gap, an overlap or UTC midnight.
    if (instant.newSegment || newDay) packer.Flush();
    packer.Add(instant.values[static_cast<std::size_t>(c - 1)], index, instant.timeUs);
    // Example: with 5 s latency at 100 samples per second, sample k lies k * 10,000 us after the
    // first, so the flush comes when sample 500 arrives, 5 s after the first.
    if (!packer.Empty() && instant.timeUs - packer.FirstTimeUs() >= latencyUs_) packer.Flush();
  }
}

void MiniSeedExport::HandOut(const MiniSeedRecord& record) {
  ++records_;
  batchOpen_ = true;
  for (RecordSink* sink : sinks_) sink->TakeRecord(record);
}

// The records of one block go out together: a sink that writes files writes each file once.
void MiniSeedExport::EndBatch() {
  if (!batchOpen_) return;
  batchOpen_ = false;
  for (RecordSink* sink : sinks_) sink->EndOfBatch();
}

void MiniSeedExport::FlushAll() {
  for (auto& packer : packers_)
    if (packer) packer->Flush();
}

}  // namespace velmont
