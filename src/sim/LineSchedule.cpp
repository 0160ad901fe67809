/*
 * Times each generated block by when its last byte leaves the serial line. AddBlocks turns the
 * generator's block start times into completion times by queuing each block behind whatever the
 * line still carries. GenerateUntil keeps the stream generated a second ahead, and Take releases
 * the bytes of blocks already complete. The bytes wait in pending_ and the block lengths in
 * blocks_, both in line order.
 */
#include "LineSchedule.h"

#include <algorithm>
#include <limits>

namespace velmont::sim {

LineSchedule::LineSchedule(StreamGenerator& generator)
    : generator_(generator), secondsPerByte_(10.0 / generator.Config().baud) {
  std::vector<std::uint8_t> preamble;
  generator_.Preamble(preamble);
  // Preamble blocks are sent back to back from moment 0.
  std::vector<BlockTime> times;
  // The whole preamble counts as one block starting at 0, so none of it is released until all of
  // it has been sent.
  if (!preamble.empty()) times.push_back({preamble.size(), 0.0});
  AddBlocks(preamble, times, 0.0);
  // The first second mark falls when the preamble has cleared the line, and every later second is
  // placed relative to it.
  firstMarkAt_ = lineFreeAt_;
  generatedUntil_ = firstMarkAt_;
}

void LineSchedule::AddBlocks(const std::vector<std::uint8_t>& bytes, const std::vector<BlockTime>& times,
                             double origin) {
  std::size_t start = 0;
  for (const BlockTime& t : times) {
    const std::size_t length = t.end - start;
    // A block starts at its own time or when the line frees up, whichever is later, and then takes
    // length × secondsPerByte. For example, with the line free at 0.50 s, a 100-byte block due at
    // 0.45 s at 9600 baud is done at 0.50 + 0.104 = 0.604 s.
    lineFreeAt_ = std::max(lineFreeAt_, origin + t.atSeconds) + static_cast<double>(length) * secondsPerByte_;
    blocks_.push_back({length, lineFreeAt_});
    start = t.end;
  }
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

void LineSchedule::GenerateUntil(double now) {
  // One second ahead, so that a block is never late for want of generation.
  while (!generator_.Ended() && generatedUntil_ <= now + 1.0) {
    scratch_.clear();
    times_.clear();
    const double origin = firstMarkAt_ + static_cast<double>(generator_.NextSecond());
    // When a second fails, generation stops for this call and generatedUntil_ does not advance.
    if (!generator_.AppendSecond(scratch_, nullptr, &times_)) break;
    AddBlocks(scratch_, times_, origin);
    generatedUntil_ = origin + 1.0;
  }
}

std::size_t LineSchedule::Take(double now, std::vector<std::uint8_t>& out) {
  GenerateUntil(now);
  std::size_t count = 0;
  // Blocks complete in queue order, so the scan stops at the first block still on the line.
  while (!blocks_.empty() && blocks_.front().doneAt <= now) {
    count += blocks_.front().length;
    blocks_.pop_front();
  }
  out.insert(out.end(), pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
  return count;
}

double LineSchedule::NextDue() const {
  return blocks_.empty() ? std::numeric_limits<double>::infinity() : blocks_.front().doneAt;
}

}  // namespace velmont::sim
