#pragma once
// The recent miniSEED records the SeedLink server can still send, each with its sequence number.
// Bounded by size: appending past the limit forgets the oldest records. Sequence numbers grow
// without end here; on the wire they are their low 24 bits (six hex digits).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RecordSink.h"

namespace velmont {

struct RingRecord {
  std::uint64_t sequence = 0;
  std::string network, station, location, channel;
  std::int64_t startTimeUs = 0;
  std::int64_t endTimeUs = 0;
  std::vector<std::uint8_t> bytes;
};

// Samples missing between two records of a stream: from the last sample before to the first after.
struct RingGap {
  std::int64_t lastBeforeUs = 0;
  std::int64_t firstAfterUs = 0;
};

// A stream the monitor has served since it started (kept when its records leave the ring).
struct RingStream {
  std::string network, station, location, channel;
  std::int64_t firstStartUs = 0;
  std::int64_t lastEndUs = 0;
  std::deque<RingGap> gaps;  // the latest MaxGapsPerStream
};

class RecordRing {
 public:
  static constexpr std::size_t MaxGapsPerStream = 100;

  RecordRing(std::size_t capacityBytes, std::uint64_t firstSequence);

  const RingRecord& Append(const MiniSeedRecord& record);

  std::uint64_t NextSequence() const { return next_; }
  std::uint64_t OldestSequence() const { return records_.empty() ? next_ : records_.front().sequence; }
  bool Empty() const { return records_.empty(); }
  std::size_t Count() const { return records_.size(); }
  std::size_t SizeBytes() const { return bytes_; }
  // The record with this sequence number, if the ring still holds it.
  const RingRecord* Find(std::uint64_t sequence) const;
  // The sequence number a client's 24-bit number stands for: the newest one with those low bits
  // that is not beyond the next record.
  std::uint64_t Widen(std::uint32_t wireSequence) const;
  // The first record whose last sample is at or after timeUs (NextSequence() if none).
  std::uint64_t FirstEndingAtOrAfter(std::int64_t timeUs) const;

  // Every record held, oldest first (for INFO).
  const std::deque<RingRecord>& Records() const { return records_; }
  // Every stream seen, keyed "NET.STA.LOC.CHA".
  const std::map<std::string, RingStream>& Streams() const { return streams_; }

 private:
  std::size_t capacity_;
  std::size_t bytes_ = 0;
  std::uint64_t next_;
  std::deque<RingRecord> records_;
  std::map<std::string, RingStream> streams_;
};

}  // namespace velmont
