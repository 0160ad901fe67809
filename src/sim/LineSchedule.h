#pragma once
// When each byte of the generated stream has crossed the serial line. The device starts a data block
// at its sample instant (and the GPS and shift blocks right after the second mark); the line carries
// baud / 10 bytes per second, so a block is complete once all its bytes have gone out behind
// whatever was still on the line. Take() hands out the blocks complete by a given moment.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "StreamGenerator.h"

namespace velmont::sim {

class LineSchedule {
 public:
  // The generator must outlive the schedule. The preamble goes out at moment 0, the first second
  // mark as soon as the preamble has crossed the line.
  explicit LineSchedule(StreamGenerator& generator);

  // Appends to `out` the bytes of all blocks complete at `now` (seconds since the start), generating
  // further seconds as needed. Returns the number of bytes appended.
  std::size_t Take(double now, std::vector<std::uint8_t>& out);

  // The stream is over and every byte has been taken.
  bool Done() const { return generator_.Ended() && pending_.empty(); }

  // The moment at which the next untaken block is complete (infinity when there is none yet).
  double NextDue() const;

 private:
  void AddBlocks(const std::vector<std::uint8_t>& bytes, const std::vector<BlockTime>& times, double origin);
  void GenerateUntil(double now);

  struct Block {
    std::size_t length;
    double doneAt;
  };
  StreamGenerator& generator_;
  double secondsPerByte_;
  double lineFreeAt_ = 0.0;   // when the line has sent everything so far
  double firstMarkAt_ = 0.0;  // moment of the first second mark
  double generatedUntil_ = 0.0;
  std::deque<Block> blocks_;
  std::deque<std::uint8_t> pending_;
  std::vector<std::uint8_t> scratch_;
  std::vector<BlockTime> times_;
};

}  // namespace velmont::sim
