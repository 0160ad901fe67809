#pragma once
// The PC's local date and time, and a fixed reading for reproducible runs (--start-time, tests).
#include <optional>
#include <string_view>

#include "Clock.h"

namespace velmont {

class SystemClock final : public Clock {
 public:
  TimeParts Now() override;
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(TimeParts reading) : reading_(reading) {}
  TimeParts Now() override { return reading_; }

 private:
  TimeParts reading_;
};

// "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DD hh:mm:ss.mmm", a valid date and time; nothing otherwise.
std::optional<TimeParts> ParseClockReading(std::string_view text);

}  // namespace velmont
