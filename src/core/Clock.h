#pragma once
#include "TimeParts.h"

namespace velmont {

// The PC's local clock (a fixed reading in tests and with --start-time).
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeParts Now() = 0;  // four-digit year
};

}  // namespace velmont
