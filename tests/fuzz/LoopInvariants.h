#pragma once
// What must hold between any two Feeds, whatever the device sent: counts that agree with each other
// and with the window, and every write position inside its buffer. A broken invariant is printed
// and the process aborts, so that the fuzzer keeps the input.
#include <cstdint>

#include "AcquisitionState.h"
#include "StreamLoop.h"
#include "View.h"

namespace velmont::fuzz {

// What the harness knows about the bytes fed so far, to bound the counts with.
struct FedSoFar {
  std::int64_t dataMarkers = 0;    // 0x80 and 0x9F bytes fed so far
  std::int32_t blocksCounted = 0;  // GoodBlockCount + BlockErrorCount at the last check
  bool headerEnded = false;        // a header block ended (InitStart ran) since the last check
};

void CheckLoopInvariants(const AcquisitionState& s, const View& v, const StreamLoop& loop, FedSoFar& fed);

// Prints what broke and aborts.
[[noreturn]] void InvariantBroken(const char* what, long long value);

}  // namespace velmont::fuzz
