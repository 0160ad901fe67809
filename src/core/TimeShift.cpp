// Time-shift blocks: the marker 0xB0, then two payload bytes of 7 bits each, high part first; the
// count is in ticks of 1/409600 s.
#include "TimeShift.h"

#include <algorithm>
#include <string>

#include "Recording.h"
#include "Rounding.h"

namespace velmont {
namespace {

constexpr long double MicrosecondsPerTick = 2.44140625L;  // 1/409600 s
// The block that the start patch of a recording carries: the 26th after arming.
constexpr std::int32_t CaptureAfterBlocks = 25;

}  // namespace

void DecodeShiftBlock(AcquisitionState& s) {
  // The payload is not validated: a byte with its high bit set counts with its full value.
  s.ShiftTicks = s.ShiftByteHigh * 128 + s.ShiftByteLow;
  s.ShiftMicroseconds = static_cast<std::int32_t>(RoundHalfEven(s.ShiftTicks * MicrosecondsPerTick));
  if (s.ShiftCaptureArmed) {
    ++s.ShiftBlockCount;
    if (s.ShiftBlockCount > CaptureAfterBlocks) {
      s.CapturedShift = {s.ShiftByteHigh, s.ShiftByteLow};
      s.ShiftCaptureArmed = false;
    }
  }
  if (s.SaveShiftList) {
    std::string time = s.GpsTime.ClockText();
    time.resize(std::min<std::size_t>(time.size(), 8));
    WriteShiftLine(s, time + "; " + std::to_string(s.ShiftTicks) + "; shift");
  }
}

}  // namespace velmont
