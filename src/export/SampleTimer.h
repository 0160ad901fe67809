#pragma once
// The time of every sample, from the device's second marks, GPS blocks and time-shift blocks.
//
// A GPS block that follows a second mark (and comes before the next one) names that mark's UTC
// second; the mark sample is at that second minus the time shift of the same second (the last shift
// received when the second has none). The k-th data block after a mark is k sample periods later.
// A second is timed once its GPS and shift blocks are in, or at the next mark; its samples wait
// until then. Seconds without a GPS block are counted on in whole seconds from the last one that
// had one. Samples before the first GPS time are timed backwards from it when it comes within 60 s
// of the first sample, else from the PC clock. A bad block, a second with the wrong sample count,
// a header, or a mark whose time disagrees with the running time by more than half a sample period
// starts a new trace segment: no sample is ever moved silently.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace velmont {

struct TimedInstant {
  std::int64_t timeUs = 0;    // microseconds since 1970-01-01 UTC
  std::uint8_t quality = 0;   // timing quality, 0..100
  bool clockLocked = false;   // timed from a GPS second less than a minute old
  bool questionable = false;  // timed from the PC clock
  bool newSegment = false;    // does not continue the samples before it
  std::array<std::int32_t, 6> values{};
};

class SampleTimer {
 public:
  using PcClock = std::function<std::int64_t()>;  // now, microseconds since 1970 UTC
  using Emit = std::function<void(const TimedInstant&)>;

  SampleTimer(bool shiftCorrection, PcClock pcClock, Emit emit);

  // A new acquisition, or a header that changed the rate: everything held is timed first.
  void Restart(int sampleRate);
  // One data block: correct (one sample per channel in values) or not (an instant without samples).
  // countError: at a second mark, the second that just ended had the wrong number of blocks.
  void DataBlock(bool secondMark, bool correct, bool countError, const std::array<std::int32_t, 6>& values);
  // A GPS block that passed its check: the UTC second it names and the satellites in use.
  void GpsSecond(std::int64_t utcSecondUs, int satellites);
  void Shift(std::int32_t microseconds);
  // A header block: the next sample starts a new segment.
  void Break() { pendingBreak_ = true; }
  // The end: every sample held is timed and emitted.
  void Finish();

  std::int64_t PendingInstants() const { return static_cast<std::int64_t>(untimed_.size()); }

 private:
  // The time line of one second: block number of its mark and the mark's time.
  struct Base {
    std::int64_t markBlock = 0;
    std::int64_t t0 = 0;
    std::uint8_t quality = 0;
    bool locked = false;
    bool questionable = false;
  };
  struct Untimed {
    std::int64_t block;
    bool breakBefore;
    std::array<std::int32_t, 6> values;
  };

  std::int64_t TimeOf(const Base& base, std::int64_t block) const;
  std::int64_t TimeOfNext(std::int64_t block);
  void TryResolve();
  void CloseSecond();
  void Resolve();
  void UsePcClock();
  void EmitUntimed(const std::optional<Base>& before, const Base& after, std::int64_t splitBlock);
  std::int32_t ShiftForSecond() const;

  bool shiftCorrection_;
  PcClock pcClock_;
  Emit emit_;
  int rate_ = 100;

  std::int64_t block_ = 0;  // number of the next data block
  std::optional<std::int64_t> markBlock_;
  bool secondTimed_ = false;
  std::optional<std::int64_t> anchorUs_;
  std::optional<std::int32_t> shiftInSecond_;
  std::optional<std::int32_t> lastShift_;
  int satellites_ = 0;
  std::optional<Base> base_;
  std::optional<std::int64_t> lastAnchorUs_;  // the last GPS second, without the shift
  std::int64_t marksSinceAnchor_ = 0;
  bool pendingBreak_ = false;
  std::deque<Untimed> untimed_;
  // The last block TimeOfNext timed and its offset from the mark, as quotient and remainder.
  struct Run {
    std::int64_t markBlock = -1;
    std::int64_t t0 = 0;
    std::int64_t block = -2;
    std::int64_t quotient = 0;
    std::int64_t remainder = 0;
  } run_;
};

}  // namespace velmont
