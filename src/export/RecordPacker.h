#pragma once
// One channel's samples packed into 512-byte Steim-2 miniSEED 2 records (blockettes 1000 and 1001)
// through libmseed. Each record starts at the time of its own first sample and carries that
// sample's timing quality and flags; the samples in it follow at 1 / SampleRate.
#include <cstdint>
#include <functional>
#include <vector>

#include "ExportSettings.h"
#include "RecordSink.h"

struct MSRecord_s;

namespace velmont {

// The time, timing quality and flags of one sample instant, the same for every channel.
struct InstantMeta {
  std::int64_t timeUs = 0;
  std::uint8_t quality = 0;  // blockette 1001's timing quality
  std::uint8_t ioFlags = 0;  // the "clock locked" I/O flag
  std::uint8_t dqFlags = 0;  // the "time tag questionable" data-quality flag
};

// The instants the packers still hold samples of, numbered from the start of the acquisition.
// The channels' packers share it; a packer never holds more instants than it keeps.
class InstantLog {
 public:
  static constexpr std::size_t Capacity = 4096;
  static constexpr std::uint8_t ClockLockedFlag = 0x20;
  static constexpr std::uint8_t QuestionableTimeFlag = 0x80;
  static InstantMeta Make(std::int64_t timeUs, std::uint8_t quality, bool locked, bool questionable) {
    return {timeUs, quality, locked ? ClockLockedFlag : std::uint8_t{0},
            questionable ? QuestionableTimeFlag : std::uint8_t{0}};
  }
  std::int64_t Append(const InstantMeta& meta) {
    ring_[static_cast<std::size_t>(next_) % Capacity] = meta;
    return next_++;
  }
  const InstantMeta& At(std::int64_t instant) const {
    return ring_[static_cast<std::size_t>(instant) % Capacity];
  }

 private:
  std::vector<InstantMeta> ring_ = std::vector<InstantMeta>(Capacity);
  std::int64_t next_ = 0;
};

class RecordPacker {
 public:
  using Output = std::function<void(const MiniSeedRecord&)>;
  static constexpr int RecordLength = 512;
  // libmseed packs a record (without flushing) only while more samples wait than the most a
  // 512-byte Steim-2 record could hold: 7 frames of 15 words of 7 samples.
  static constexpr std::size_t MaxSamplesPerRecord = 735;
  // Full records are packed in batches: packing record by record would call libmseed once per
  // record. The latency limit still bounds how long any sample waits.
  static constexpr std::size_t PackBatch = 4 * MaxSamplesPerRecord;
  static_assert(PackBatch + 1 <= InstantLog::Capacity, "the log keeps every instant a packer holds");

  // log: the time, quality and flags of every instant added.
  RecordPacker(const SeedCodes& codes, int sampleRate, const InstantLog& log, Output output);
  ~RecordPacker();
  RecordPacker(const RecordPacker&) = delete;
  RecordPacker& operator=(const RecordPacker&) = delete;

  // The channel's sample of an instant of the log (at timeUs); instants come one after another.
  void Add(std::int32_t value, std::int64_t instant, std::int64_t timeUs) {
    if (values_.empty()) {
      first_ = instant;
      firstTimeUs_ = timeUs;
    }
    values_.push_back(value);
    if (values_.size() > PackBatch) PackFull();
  }
  // Packs the full records buffered (Add does it in batches).
  void PackFull();
  // Packs every sample buffered; the last record may be partly filled.
  void Flush();

  bool Empty() const { return values_.empty(); }
  std::int64_t FirstTimeUs() const { return firstTimeUs_; }
  std::size_t Buffered() const { return values_.size(); }

 private:
  void Pack(bool flush);
  static void OnRecord(char* record, int length, void* self);
  void TakeRecord(std::uint8_t* record, int length);

  SeedCodes codes_;
  int sampleRate_;
  const InstantLog& log_;
  Output output_;
  MSRecord_s* msr_ = nullptr;
  std::vector<std::int32_t> values_;
  std::int64_t first_ = 0;        // the instant of values_[0]
  std::int64_t firstTimeUs_ = 0;  // and its time
  std::size_t recordFirst_ = 0;   // index of the next record's first sample while packing
};

}  // namespace velmont
