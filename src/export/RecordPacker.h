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

class RecordPacker {
 public:
  using Output = std::function<void(const MiniSeedRecord&)>;
  static constexpr int RecordLength = 512;

  RecordPacker(const SeedCodes& codes, int sampleRate, Output output);
  ~RecordPacker();
  RecordPacker(const RecordPacker&) = delete;
  RecordPacker& operator=(const RecordPacker&) = delete;

  // quality: blockette 1001's timing quality; locked: the "clock locked" I/O flag; questionable:
  // the "time tag questionable" data-quality flag.
  void Add(std::int32_t value, std::int64_t timeUs, std::uint8_t quality, bool locked, bool questionable);
  // Packs the full records buffered (Add does it in batches).
  void PackFull();
  // Packs every sample buffered; the last record may be partly filled.
  void Flush();

  bool Empty() const { return values_.empty(); }
  std::int64_t FirstTimeUs() const { return meta_.front().timeUs; }
  std::size_t Buffered() const { return values_.size(); }

 private:
  struct SampleMeta {
    std::int64_t timeUs;
    std::uint8_t quality;
    std::uint8_t ioFlags;
    std::uint8_t dqFlags;
  };

  void Pack(bool flush);
  static void OnRecord(char* record, int length, void* self);
  void TakeRecord(std::uint8_t* record, int length);

  SeedCodes codes_;
  int sampleRate_;
  Output output_;
  MSRecord_s* msr_ = nullptr;
  std::vector<std::int32_t> values_;
  std::vector<SampleMeta> meta_;
  std::size_t recordFirst_ = 0;  // index of the next record's first sample while packing
};

}  // namespace velmont
