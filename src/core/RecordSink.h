#pragma once
// Where finished miniSEED records go: the SDS archive, the SeedLink server, the DataLink pusher.
// The export stage hands each record to every sink on the acquisition's thread, in the order the
// records are made; a sink must never block (it queues, drops with a report, or writes a file).
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmont {

struct MiniSeedRecord {
  std::string network;  // SEED codes as written in the record, without padding
  std::string station;
  std::string location;
  std::string channel;
  std::int64_t startTimeUs = 0;  // time of the first sample, microseconds since 1970-01-01 UTC
  std::int64_t endTimeUs = 0;    // time of the last sample
  const std::uint8_t* bytes = nullptr;
  std::size_t length = 0;  // 512
};

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void TakeRecord(const MiniSeedRecord& record) = 0;
  // The records handed over since the last call are all there is for now (the export stage calls
  // this once per block that made records): a sink that gathers its writes makes them now.
  virtual void EndOfBatch() {}
  // The acquisition ended (STOP, lost device, I/O error) after every buffered sample was packed
  // and handed out.
  virtual void AcquisitionEnded() {}
};

}  // namespace velmont
