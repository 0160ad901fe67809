#include "RecordRing.h"

#include <algorithm>

namespace velmont {

namespace {
// What one record costs besides its bytes (codes, times, the deque's share).
constexpr std::size_t RecordOverhead = sizeof(RingRecord);

// The time between two samples of a record, from its first and last sample times and its sample
// count (big-endian at offset 30 of the fixed header); 0 when the record cannot tell.
std::int64_t SamplePeriodUs(const MiniSeedRecord& record) {
  if (record.length < 32) return 0;
  const int samples = record.bytes[30] << 8 | record.bytes[31];
  if (samples < 2) return 0;
  return (record.endTimeUs - record.startTimeUs) / (samples - 1);
}
}  // namespace

RecordRing::RecordRing(std::size_t capacityBytes, std::uint64_t firstSequence)
    : capacity_(capacityBytes), next_(firstSequence) {}

const RingRecord& RecordRing::Append(const MiniSeedRecord& record) {
  RingRecord r;
  r.sequence = next_++;
  r.network = record.network;
  r.station = record.station;
  r.location = record.location;
  r.channel = record.channel;
  r.startTimeUs = record.startTimeUs;
  r.endTimeUs = record.endTimeUs;
  r.bytes.assign(record.bytes, record.bytes + record.length);
  bytes_ += r.bytes.size() + RecordOverhead;
  const std::string key = r.network + "." + r.station + "." + r.location + "." + r.channel;
  auto [stream, added] = streams_.try_emplace(key);
  if (added) {
    stream->second = RingStream{r.network, r.station, r.location, r.channel, r.startTimeUs, r.endTimeUs, {}};
  } else {
    // More than half a sample missing after the stream's last sample is a gap.
    const std::int64_t period = SamplePeriodUs(record);
    auto& gaps = stream->second.gaps;
    if (period > 0 && r.startTimeUs - stream->second.lastEndUs > period + period / 2) {
      gaps.push_back({stream->second.lastEndUs, r.startTimeUs});
      if (gaps.size() > MaxGapsPerStream) gaps.pop_front();
    }
    stream->second.firstStartUs = std::min(stream->second.firstStartUs, r.startTimeUs);
    stream->second.lastEndUs = std::max(stream->second.lastEndUs, r.endTimeUs);
  }
  records_.push_back(std::move(r));
  // The newest record always stays, even in a ring smaller than one record.
  while (bytes_ > capacity_ && records_.size() > 1) {
    bytes_ -= records_.front().bytes.size() + RecordOverhead;
    records_.pop_front();
  }
  return records_.back();
}

const RingRecord* RecordRing::Find(std::uint64_t sequence) const {
  if (records_.empty() || sequence < records_.front().sequence || sequence >= next_) return nullptr;
  // Sequence numbers are consecutive in the ring.
  return &records_[static_cast<std::size_t>(sequence - records_.front().sequence)];
}

std::uint64_t RecordRing::Widen(std::uint32_t wireSequence) const {
  constexpr std::uint64_t Span = 0x1000000;
  std::uint64_t candidate = (next_ & ~(Span - 1)) | wireSequence;
  if (candidate > next_) candidate = candidate >= Span ? candidate - Span : next_;
  return candidate;
}

std::uint64_t RecordRing::FirstEndingAtOrAfter(std::int64_t timeUs) const {
  // Records come in time order per channel, not overall: the first one that qualifies wins.
  const auto it = std::find_if(records_.begin(), records_.end(),
                               [timeUs](const RingRecord& r) { return r.endTimeUs >= timeUs; });
  return it == records_.end() ? next_ : it->sequence;
}

}  // namespace velmont
