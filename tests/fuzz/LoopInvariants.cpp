/*
 * Checks the acquisition state after each feed. It tests the state against its own buffer sizes,
 * against the window's error labels and against what the harness fed, then tests the loop's step
 * against the bytes it left waiting. Every check goes through Require, so the first broken rule
 * ends the run with its name and the offending value. CheckLoopInvariants both reads and updates
 * FedSoFar: the caller adds the data markers and sets headerEnded, and each check stores the
 * current block count and clears the flag for the next one.
 */
#include "LoopInvariants.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmont::fuzz {

namespace {

// Costs nothing when the rule holds; the value printed beside the rule's name is whatever the
// caller passes.
void Require(bool holds, const char* what, long long value) {
  if (!holds) InvariantBroken(what, value);
}

// The window shows each error count as the engine keeps it.
void RequireLabel(const View& v, Control label, std::int32_t count, const char* what) {
  // Compares the text exactly, so a label showing "07" or " 7" for a count of 7 fails.
  Require(v.Text(label) == std::to_string(count), what, count);
}

// Bytes left waiting must be fewer than the step waits for: the loop went as far as it could.
void CheckNothingLeftUntaken(const StreamLoop& loop) {
  const auto waiting = static_cast<long long>(loop.InputCount());
  using Step = StreamLoop::Step;
  // Idle, Ended and HeaderPause may leave any number of bytes waiting. A GPS block may leave up to
  // GpsBlockReadLength bytes and a time-shift block one byte. Every other step must have taken all
  // its input.
  switch (loop.CurrentStep()) {
    case Step::Idle:
    case Step::Ended:
    case Step::HeaderPause:
      return;
    case Step::GpsText:
      Require(waiting <= GpsBlockReadLength, "bytes left waiting in a GPS block not recorded", waiting);
      return;
    case Step::ShiftBytes:
      Require(waiting <= 1, "bytes left waiting in a time-shift block", waiting);
      return;
    default:
      Require(waiting == 0, "bytes left waiting although the step could take them", waiting);
      return;
  }
}

}  // namespace

void InvariantBroken(const char* what, long long value) {
  std::fprintf(stderr, "invariant broken: %s (value %lld)\n", what, value);
  // std::abort skips destructors and atexit handlers, so nothing runs after the message.
  std::abort();
}

void CheckLoopInvariants(const AcquisitionState& s, const View& v, const StreamLoop& loop, FedSoFar& fed) {
  // Settings the buffers are sized for.
  Require(s.ChannelCount >= 1 && s.ChannelCount <= MaxChannels, "ChannelCount in 1..6", s.ChannelCount);
  // Four bytes per channel: with 3 channels a block payload is 12 bytes.
  Require(s.BlockPayloadLength == 4 * s.ChannelCount, "BlockPayloadLength == 4 x ChannelCount",
          s.BlockPayloadLength);
  Require(s.SampleRate >= 1 && s.SampleRate <= 4000, "SampleRate in 1..4000", s.SampleRate);

  // Write positions inside their buffers.
  Require(s.SampleBuffer.size() == SampleBufferCapacity && s.SecondMarkFlags.size() == SampleBufferCapacity,
          "sample buffers keep their capacity", static_cast<long long>(s.SampleBuffer.size()));
  // SampleWritePos may equal the capacity but not pass it. As a multiple of ChannelCount it never
  // stops inside one set of channel values: with 3 channels it is 0, 3, 6 and so on.
  Require(s.SampleWritePos >= 0 && s.SampleWritePos <= SampleBufferCapacity, "SampleWritePos within capacity",
          s.SampleWritePos);
  Require(s.SampleWritePos % s.ChannelCount == 0, "SampleWritePos a multiple of ChannelCount",
          s.SampleWritePos);
  // Each length may equal its buffer's size but not exceed it.
  Require(
      s.StreamBufferLength >= 0 && static_cast<std::size_t>(s.StreamBufferLength) <= s.StreamBuffer.size(),
      "StreamBufferLength within StreamBuffer", s.StreamBufferLength);
  Require(s.MoveByteCount >= 0 && static_cast<std::size_t>(s.MoveByteCount) <= s.MoveBuffer.size(),
          "MoveByteCount within MoveBuffer", s.MoveByteCount);
  Require(s.HeaderLength >= 0 && s.HeaderLength <= HeaderCapacity, "HeaderLength within 0..512",
          s.HeaderLength);
  Require(s.BlockPos >= 1 && static_cast<std::size_t>(s.BlockPos) <= s.BlockPayload.size(),
          "BlockPos within BlockPayload", s.BlockPos);
  // GpsBlockPos and BootLinePos start at 1 and may stand one past their limit, while the text they
  // fill is at most the limit long.
  Require(s.GpsBlockPos >= 1 && s.GpsBlockPos <= GpsBlockLength + 1, "GpsBlockPos within the GPS block",
          s.GpsBlockPos);
  Require(s.GpsText.size() <= GpsBlockLength, "GpsText at most 76 characters",
          static_cast<long long>(s.GpsText.size()));
  Require(s.BootLinePos >= 1 && s.BootLinePos <= BootLineLimit + 1, "BootLinePos within the boot line",
          s.BootLinePos);
  Require(s.BootLine.size() <= BootLineLimit, "BootLine at most 255 bytes",
          static_cast<long long>(s.BootLine.size()));
  // The count must match the lines actually kept, not only stay within 20.
  Require(s.ConfigLineCount >= 0 && s.ConfigLineCount <= ConfigLineCapacity &&
              static_cast<std::size_t>(s.ConfigLineCount) == s.ConfigLines.size(),
          "ConfigLineCount within 20 and equal to the lines kept", s.ConfigLineCount);

  // The screen: a second is plotted as soon as it is complete; a set-up screen fits the buffer.
  Require(s.SecondSampleCount >= 0 && s.SecondSampleCount < s.SampleRate,
          "SecondSampleCount below SampleRate", s.SecondSampleCount);
  // The max with 1 keeps the range non-empty while ScreenSeconds is 0; ScreenSecond must then be
  // 0.
  Require(s.ScreenSecond >= 0 && s.ScreenSecond < std::max(s.ScreenSeconds, 1),
          "ScreenSecond within the screen", s.ScreenSecond);
  // Only a set-up screen is bounded. For example, 8 s x 4000 Hz x 6 channels = 192000 values must
  // fit in SampleBufferCapacity.
  if (!s.NewScreen) {
    Require(s.ScreenSeconds >= 1, "ScreenSeconds at least 1", s.ScreenSeconds);
    Require(static_cast<long long>(s.ScreenSeconds) * s.SampleRate * s.ChannelCount <= SampleBufferCapacity,
            "ScreenSeconds x SampleRate x ChannelCount within the sample buffer", s.ScreenSeconds);
  }

  // Counts: never negative, shown as kept, bounded by the data blocks fed, and only growing
  // between two header blocks.
  Require(s.GoodBlockCount >= 0 && s.BlockErrorCount >= 0 && s.SpsErrorCount >= 0 && s.SecErrorCount >= 0,
          "counts not negative",
          std::min({s.GoodBlockCount, s.BlockErrorCount, s.SpsErrorCount, s.SecErrorCount}));
  RequireLabel(v, Control::BlockErrorLabel, s.BlockErrorCount, "BlockErrorLabel shows BlockErrorCount");
  RequireLabel(v, Control::SecErrorLabel, s.SecErrorCount, "SecErrorLabel shows SecErrorCount");
  RequireLabel(v, Control::spsErrorLabel, s.SpsErrorCount, "spsErrorLabel shows SpsErrorCount");
  // Each data marker fed can start at most one counted block, good or bad.
  const std::int32_t blocks = s.GoodBlockCount + s.BlockErrorCount;
  Require(blocks <= fed.dataMarkers, "GoodBlockCount + BlockErrorCount within the data markers fed", blocks);
  Require(s.SpsErrorCount <= blocks && s.SecErrorCount <= blocks, "second errors within the blocks counted",
          std::max(s.SpsErrorCount, s.SecErrorCount));
  // A drop in the block count is allowed only when a header block ended since the last check.
  if (!fed.headerEnded)
    Require(blocks >= fed.blocksCounted, "block counts only grow between header blocks", blocks);
  // Stored and cleared on every call, so each check compares with the one just before it.
  fed.blocksCounted = blocks;
  fed.headerEnded = false;

  // The loop itself.
  CheckNothingLeftUntaken(loop);
  // PauseRequestedMs must be positive in HeaderPause and not positive in any other step; a
  // mismatch either way fails.
  Require((loop.PauseRequestedMs() > 0) == (loop.CurrentStep() == StreamLoop::Step::HeaderPause),
          "a pause is asked for exactly after a header block", loop.PauseRequestedMs());
}

}  // namespace velmont::fuzz
