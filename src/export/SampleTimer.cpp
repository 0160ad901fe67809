#include "SampleTimer.h"

#include <algorithm>
#include <utility>

namespace velmont {
namespace {

constexpr std::int64_t MicrosPerSecond = 1'000'000;
constexpr std::int64_t BackwardLimitSeconds = 60;
constexpr std::uint8_t FullQuality = 100;
constexpr std::uint8_t PartialQuality = 90;  // no shift block, too few satellites, timed backwards
constexpr std::uint8_t LowestGpsQuality = 10;
constexpr int MinSatellites = 4;

// a / b rounded to the nearest, b > 0.
std::int64_t RoundedDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

}  // namespace

SampleTimer::SampleTimer(bool shiftCorrection, PcClock pcClock, Emit emit)
    : shiftCorrection_(shiftCorrection), pcClock_(std::move(pcClock)), emit_(std::move(emit)) {}

void SampleTimer::Restart(int sampleRate) {
  Finish();
  const bool correction = shiftCorrection_;
  PcClock clock = std::move(pcClock_);
  Emit emit = std::move(emit_);
  *this = SampleTimer(correction, std::move(clock), std::move(emit));
  rate_ = std::max(1, sampleRate);
}

std::int64_t SampleTimer::TimeOf(const Base& base, std::int64_t block) const {
  return base.t0 + RoundedDiv((block - base.markBlock) * MicrosPerSecond, rate_);
}

// TimeOf for the blocks of a second one after another, without a division per block: the
// quotient and remainder of (k x 1e6 + rate / 2) / rate are carried on from block k to k + 1.
std::int64_t SampleTimer::TimeOfNext(std::int64_t block) {
  const Base& base = *base_;
  const std::int64_t k = block - base.markBlock;
  if (k < 0) return TimeOf(base, block);
  if (block == run_.block + 1 && base.markBlock == run_.markBlock && base.t0 == run_.t0) {
    run_.quotient += MicrosPerSecond / rate_;
    run_.remainder += MicrosPerSecond % rate_;
    if (run_.remainder >= rate_) {
      run_.remainder -= rate_;
      ++run_.quotient;
    }
  } else {
    const std::int64_t a = k * MicrosPerSecond + rate_ / 2;
    run_ = {base.markBlock, base.t0, block, a / rate_, a % rate_};
  }
  run_.block = block;
  return base.t0 + run_.quotient;
}

std::int32_t SampleTimer::ShiftForSecond() const {
  if (!shiftCorrection_) return 0;
  if (shiftInSecond_) return *shiftInSecond_;
  return lastShift_.value_or(0);
}

void SampleTimer::DataBlock(bool secondMark, bool correct, bool countError,
                            const std::array<std::int32_t, 6>& values) {
  if (secondMark) {
    CloseSecond();
    markBlock_ = block_;
    secondTimed_ = false;
    anchorUs_.reset();
    shiftInSecond_.reset();
    ++marksSinceAnchor_;
    if (countError) pendingBreak_ = true;
  }
  if (!correct) {
    pendingBreak_ = true;  // the instant is a gap
    ++block_;
    return;
  }
  const std::int64_t block = block_++;
  const bool breakBefore = pendingBreak_;
  pendingBreak_ = false;
  if (secondTimed_ && base_) {
    emit_(TimedInstant{TimeOfNext(block), base_->quality, base_->locked, base_->questionable, breakBefore,
                       values});
    return;
  }
  untimed_.push_back({block, breakBefore, values});
  if (!base_ && block_ - untimed_.front().block > BackwardLimitSeconds * rate_) UsePcClock();
}

void SampleTimer::GpsSecond(std::int64_t utcSecondUs, int satellites) {
  // Only the first GPS block after a mark names its second.
  if (!markBlock_ || anchorUs_ || secondTimed_) return;
  anchorUs_ = utcSecondUs;
  satellites_ = satellites;
  TryResolve();
}

void SampleTimer::Shift(std::int32_t microseconds) {
  lastShift_ = microseconds;
  if (markBlock_ && !secondTimed_) shiftInSecond_ = microseconds;
  TryResolve();
}

void SampleTimer::TryResolve() {
  if (markBlock_ && !secondTimed_ && anchorUs_ && shiftInSecond_) Resolve();
}

void SampleTimer::CloseSecond() {
  if (markBlock_ && !secondTimed_) Resolve();
}

void SampleTimer::Resolve() {
  const std::int64_t mark = *markBlock_;
  Base next;
  next.markBlock = mark;
  if (anchorUs_) {
    next.t0 = *anchorUs_ - ShiftForSecond();
    next.quality = shiftInSecond_ && satellites_ >= MinSatellites ? FullQuality : PartialQuality;
    next.locked = true;
    lastAnchorUs_ = anchorUs_;
    marksSinceAnchor_ = 0;
  } else if (base_ && lastAnchorUs_ && !base_->questionable) {
    // No GPS block this second: whole seconds on from the last one.
    next.t0 = *lastAnchorUs_ + marksSinceAnchor_ * MicrosPerSecond - ShiftForSecond();
    const std::int64_t minutes = marksSinceAnchor_ / 60;
    next.quality =
        static_cast<std::uint8_t>(std::max<std::int64_t>(LowestGpsQuality, PartialQuality - 10 * minutes));
    next.locked = minutes < 1;
  } else if (base_) {
    next = *base_;  // on the PC clock: the samples just go on
    next.t0 = TimeOf(*base_, mark);
    next.markBlock = mark;
  } else {
    return;  // nothing to time by yet: the samples wait
  }

  std::optional<Base> before;
  if (base_) {
    const std::int64_t expected = TimeOf(*base_, mark);
    const std::int64_t halfPeriod = MicrosPerSecond / (2 * rate_);
    if (std::abs(next.t0 - expected) > halfPeriod) {
      // The first sample of this second starts a new segment.
      auto first =
          std::find_if(untimed_.begin(), untimed_.end(), [&](const Untimed& u) { return u.block >= mark; });
      if (first != untimed_.end()) {
        first->breakBefore = true;
      } else {
        pendingBreak_ = true;
      }
    }
  } else {
    before = next;  // the first time: earlier samples are counted back from this mark
    before->quality = PartialQuality;
    before->locked = false;
  }
  base_ = next;
  secondTimed_ = true;
  EmitUntimed(before, next, mark);
}

void SampleTimer::EmitUntimed(const std::optional<Base>& before, const Base& after, std::int64_t splitBlock) {
  while (!untimed_.empty()) {
    const Untimed u = untimed_.front();
    untimed_.pop_front();
    const Base& base = before && u.block < splitBlock ? *before : after;
    TimedInstant out{TimeOf(base, u.block), base.quality,  base.locked,
                     base.questionable,     u.breakBefore, u.values};
    emit_(out);
  }
}

void SampleTimer::UsePcClock() {
  // The latest sample is now; the ones before it follow back at the sample rate.
  Base pc;
  pc.markBlock = block_ - 1;
  pc.t0 = pcClock_();
  pc.quality = 0;
  pc.questionable = true;
  base_ = pc;
  secondTimed_ = true;
  EmitUntimed(std::nullopt, pc, 0);
}

void SampleTimer::Finish() {
  CloseSecond();
  if (!untimed_.empty()) {
    if (base_) {
      EmitUntimed(std::nullopt, *base_, 0);
    } else {
      UsePcClock();
    }
  }
}

}  // namespace velmont
