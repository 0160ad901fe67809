#pragma once
// Records for the SeedLink tests of the core: the session never looks inside a record, so a record
// here is 512 bytes of a recognisable pattern with its codes and times beside it.
#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "RecordRing.h"
#include "RecordSink.h"

namespace velmont::test {

class FakeRecords {
 public:
  // A record of station sta, channel cha, starting at startS seconds after 2024-03-01 00:00:00 UTC
  // and lasting 10 s; its bytes are filled with fill.
  const MiniSeedRecord& Make(const std::string& sta, const std::string& cha, std::int64_t startS,
                             std::uint8_t fill, const std::string& loc = "00") {
    auto& bytes = storage_.emplace_back();
    bytes.fill(fill);
    MiniSeedRecord& r = records_.emplace_back();
    r.network = "XX";
    r.station = sta;
    r.location = loc;
    r.channel = cha;
    r.startTimeUs = (BaseS + startS) * 1000000;
    r.endTimeUs = r.startTimeUs + 9990000;
    r.bytes = bytes.data();
    r.length = bytes.size();
    return r;
  }
  static constexpr std::int64_t BaseS = 1709251200;  // 2024-03-01 00:00:00 UTC

 private:
  std::deque<std::array<std::uint8_t, 512>> storage_;
  std::deque<MiniSeedRecord> records_;
};

}  // namespace velmont::test
