#pragma once
// The export stage inside the fuzz target: a sink that checks every record as it leaves and keeps
// a digest of them, so that the whole and the chunked runs can be compared.
#include <cstdint>

#include "RecordSink.h"

namespace velmont::fuzz {

class CheckingSink final : public RecordSink {
 public:
  // Aborts unless the record is a 512-byte Steim-2 miniSEED 2 record with blockettes 1000 and 1001
  // that libmseed decodes to as many samples as its header names, starting at the time the export
  // gave, with its last sample on the same UTC day as its first.
  void TakeRecord(const MiniSeedRecord& record) override;
  void AcquisitionEnded() override { ++ended_; }

  std::uint64_t Digest() const { return digest_; }
  long Records() const { return records_; }
  int Ended() const { return ended_; }

 private:
  std::uint64_t digest_ = 1469598103934665603ull;
  long records_ = 0;
  int ended_ = 0;
};

}  // namespace velmont::fuzz
