// Data blocks: one sample instant per block, four 7-bit payload bytes per channel.
//
// Payload of channel c (BlockPayload is 1-based, c = 1..ChannelCount):
//
//   byte        bits of the 24-bit value
//   4(c-1)+1    b1: 23..17   (x 131072)
//   4(c-1)+2    b2: 16..10   (x 1024)
//   4(c-1)+3    b3:  9..3    (x 8)
//   4(c-1)+4    b4:  2..0
//
// The sum is taken without masking and read as a two's-complement 24-bit number.
#include "DataBlock.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "Constants.h"
#include "HighPass.h"
#include "Recording.h"
#include "Rounding.h"

namespace velmont {

namespace {

// T of the error lines: the GPS time of the last decoded GPS block ("::" before the first).
std::string GpsTimeText(const AcquisitionState& s) {
  return s.GpsTime.ClockText();
}

// T " ; " number suffix: the second and sample-count error lines.
std::string TimedLine(const AcquisitionState& s, std::int64_t number, std::string_view suffix) {
  std::string line = GpsTimeText(s);
  line += " ; ";
  line += std::to_string(number);
  line += suffix;
  return line;
}

// Stores the instant of a correct block. A block that would not fit SampleBuffer (the screen
// invariant broken) is not stored; it still counts, so the screen ends on time and starts over.
// The buffer, the payload and the write position are held in locals: a store into the int32
// buffer could otherwise alias any int32 of the state and force them to be read again per channel.
void StoreInstant(AcquisitionState& s) {
  const std::int32_t channels = s.ChannelCount;
  const std::int32_t pos = s.SampleWritePos;
  const bool channelsValid = channels >= 1 && channels <= MaxChannels && s.BlockPayloadLength == 4 * channels;
  const bool fits = pos >= 0 && static_cast<std::size_t>(pos) + static_cast<std::size_t>(channels) <=
                                    std::min(s.SampleBuffer.size(), s.SecondMarkFlags.size());
  if (!channelsValid || !fits) return;
  const std::uint8_t* const payload = s.BlockPayload.data() + 1;
  std::int32_t* const out = s.SampleBuffer.data() + pos;
  const auto count = static_cast<std::size_t>(channels);
  if (s.HighPassOn) {
    for (std::size_t c = 0; c < count; ++c)
      out[c] = HighPassStep(s, static_cast<int>(c) + 1, DecodeChannelValue(payload + 4 * c));
  } else {
    for (std::size_t c = 0; c < count; ++c) out[c] = DecodeChannelValue(payload + 4 * c);
  }
  s.SecondMarkFlags[static_cast<std::size_t>(pos)] = s.StreamByte == SecondMarker ? 1 : 0;
}

void ReportBlockError(AcquisitionState& s, std::int32_t received) {
  const std::int64_t earlierBlocks = std::int64_t{s.GoodBlockCount} + s.BlockErrorCount;
  std::string line = ";";
  line += std::to_string(earlierBlocks);
  line += ';';
  line += std::to_string(received);
  line += " Bytes";
  s.BlockErrorLine = std::move(line);
  if (s.SaveErrorList) WriteErrorLine(s, s.BlockErrorLine);
  s.BlockErrorFlag = true;
  s.BlockErrorCount += 1;
}

// The second that has just ended, checked against the GPS seconds and the sample rate.
void CheckSecondMark(AcquisitionState& s) {
  if (s.FirstScreen) s.LastMarkSecondCount = s.GpsSecondCount - 1;
  s.SpsErrorFlag = false;
  s.SecErrorFlag = false;
  // A sample rate below 1 gives no second to compare with (the header and the boxes keep it in
  // range; this keeps a broken value from dividing by zero).
  if (s.SampleRate >= 1) {
    const std::int64_t elapsed = std::int64_t{s.GpsSecondCount} - s.LastMarkSecondCount;
    const std::int64_t counted =
        RoundHalfEven(static_cast<long double>(s.BlocksSinceMark) / static_cast<long double>(s.SampleRate));
    if (elapsed != counted) {
      s.SecErrorCount += 1;
      s.SecErrorLine = TimedLine(s, elapsed - counted, "; sec");
      s.SecErrorFlag = true;
      if (s.SaveErrorList) WriteErrorLine(s, s.SecErrorLine);
    }
    if (s.BlocksSinceMark % s.SampleRate > 0) {
      s.SpsErrorCount += 1;
      s.SpsErrorLine = TimedLine(s, s.BlocksSinceMark, "; sps");
      s.SpsErrorFlag = true;
      if (s.SaveShiftList) WriteShiftLine(s, s.SpsErrorLine);
      if (s.SaveErrorList) WriteErrorLine(s, s.SpsErrorLine);
    }
  }
  s.BlocksSinceMark = 0;
  s.LastMarkSecondCount = s.GpsSecondCount;
}

}  // namespace

void DecodeDataBlock(AcquisitionState& s) {
  s.BlockErrorFlag = false;
  const std::int32_t received = s.BlockPos - 1;
  if (received == s.BlockPayloadLength) {
    StoreInstant(s);
    s.GoodBlockCount += 1;
    s.SampleWritePos += s.ChannelCount;
    s.SecondSampleCount += 1;
  } else {
    ReportBlockError(s, received);
  }

  if (s.StreamByte == SecondMarker) CheckSecondMark(s);

  // The last second of a screen: the recording catches up, block by block.
  if (s.ScreenSecond + 1 == s.ScreenSeconds) {
    if (!s.GpsSeen) s.GpsPlaceholderWritten = true;
    if (s.SaveStream) FlushStreamBuffer(s);
    s.FirstScreen = false;
  }
  s.BlocksSinceMark += 1;
}

}  // namespace velmont
