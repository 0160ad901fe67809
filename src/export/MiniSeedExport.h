#pragma once
// The export stage: listens to the stream loop, times every sample (SampleTimer), packs each
// channel into miniSEED records (RecordPacker) and hands every record to the sinks in the order
// the records are made. A record is handed out when full, when its first sample is older than the
// latency limit (in sample time, so a replay gives the records of the live run), before a sample
// that starts a new segment or a new UTC day, and at the end of the acquisition.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ExportSettings.h"
#include "RecordPacker.h"
#include "RecordSink.h"
#include "SampleTimer.h"
#include "StreamObserver.h"

namespace velmont {

class MiniSeedExport final : public StreamObserver {
 public:
  // pcClock: now in microseconds since 1970 UTC, for samples no GPS time reaches.
  MiniSeedExport(const ExportSettings& settings, SampleTimer::PcClock pcClock);
  ~MiniSeedExport() override;

  void AddSink(RecordSink* sink) { sinks_.push_back(sink); }

  void StreamStarted(const AcquisitionState& s) override;
  void DataBlock(const AcquisitionState& s, bool secondMark) override;
  void GpsBlock(const AcquisitionState& s) override;
  void ShiftBlock(const AcquisitionState& s) override;
  void HeaderBlock(const AcquisitionState& s) override;
  void StreamEnded() noexcept override;

  std::int64_t RecordCount() const { return records_; }
  // The codes of channel 1..6 as they are now.
  const SeedCodes& Codes(int channel) const { return codes_[static_cast<std::size_t>(channel)]; }

 private:
  void SetUp(const AcquisitionState& s);
  void TakeInstant(const TimedInstant& instant);
  void HandOut(const MiniSeedRecord& record);
  void FlushAll();
  void EndBatch();

  ExportSettings settings_;
  std::int64_t latencyUs_;  // a record is written when its first sample is this old
  std::vector<RecordSink*> sinks_;
  SampleTimer timer_;
  bool running_ = false;
  int channels_ = 0;
  int rate_ = 0;
  std::string deviceNumber_;
  std::array<SeedCodes, 7> codes_{};
  std::array<std::unique_ptr<RecordPacker>, 7> packers_{};
  InstantLog instants_;
  // The UTC day of the last instant: [dayStartUs_, dayStartUs_ + one day).
  std::int64_t dayStartUs_ = 0;
  std::int64_t records_ = 0;
  bool batchOpen_ = false;  // records went to the sinks since they last wrote out
};

}  // namespace velmont
