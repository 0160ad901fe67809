// Time-shift blocks: ticks, microseconds (half to even), the shift.csv line and the captured block.
#include <gtest/gtest.h>

#include "RecordTestUtil.h"
#include "TimeShift.h"

namespace velmont {
namespace {

// Ticks are the high byte times 128 plus the low byte, e.g. 0x7F,0x7F gives 127 × 128 + 127 =
// 16383; the expected microseconds equal ticks × 625 / 256 rounded half to even, e.g. 16383 gives
// 39997.56, so 39998.
TEST(ShiftBlock, TicksAndMicroseconds) {
  const struct {
    std::uint8_t high, low;
    std::int32_t ticks, microseconds;
    const char* why;
  } cases[] = {
      {0x00, 0x00, 0, 0, "zero"},
      {0x7F, 0x7F, 16383, 39998, "the largest 14-bit count"},
      {0x00, 0x80, 128, 312, "a low byte of 128 is not validated; 312.5 goes to the even 312"},
      {0x01, 0x00, 128, 312, "the high byte counts 128 ticks"},
      {0x00, 0x03, 3, 7, "7.32 rounds down"},
      {0x00, 0x2C, 44, 107, "107.42 rounds down"},
      {0x00, 0x2B, 43, 105, "104.98 rounds up"},
      {0x03, 0x00, 384, 938, "937.5 goes to the even 938"},
      {0xFF, 0xFF, 32895, 80310, "high bits set: full byte values"},
  };
  for (const auto& c : cases) {
    AcquisitionState s;
    s.ShiftByteHigh = c.high;
    s.ShiftByteLow = c.low;
    DecodeShiftBlock(s);
    EXPECT_EQ(s.ShiftTicks, c.ticks) << c.why;
    EXPECT_EQ(s.ShiftMicroseconds, c.microseconds) << c.why;
  }
}

// After arming, the 25 blocks below leave the stored pair alone; the 26th copies its high and low
// bytes into CapturedShift and clears ShiftCaptureArmed, and later blocks change nothing.
TEST(ShiftBlock, TheTwentySixthBlockAfterArmingIsCaptured) {
  AcquisitionState s;
  s.CapturedShift = {0x55, 0x66};  // from an earlier recording
  s.ShiftCaptureArmed = true;
  for (std::uint8_t i = 1; i <= 25; ++i) {
    s.ShiftByteHigh = 0x00;
    s.ShiftByteLow = i;
    DecodeShiftBlock(s);
  }
  // Fewer than 26 blocks: the earlier pair is still there.
  EXPECT_EQ(s.CapturedShift, (std::array<std::uint8_t, 2>{0x55, 0x66}));
  EXPECT_TRUE(s.ShiftCaptureArmed);
  s.ShiftByteHigh = 0x12;
  s.ShiftByteLow = 0x34;
  DecodeShiftBlock(s);
  EXPECT_EQ(s.CapturedShift, (std::array<std::uint8_t, 2>{0x12, 0x34}));
  EXPECT_FALSE(s.ShiftCaptureArmed);
  s.ShiftByteLow = 0x35;
  DecodeShiftBlock(s);  // disarmed: no further capture
  EXPECT_EQ(s.CapturedShift, (std::array<std::uint8_t, 2>{0x12, 0x34}));
}

// Each block appends "hh:mm:ss; ticks; shift" with CRLF; the GPS time fields start empty, so the
// first line's time is "::", and ShiftByteLow keeps its default 0, so 0x01 gives 128 ticks twice
// before 0x7F,0x7F gives 16383.
TEST(ShiftBlock, ShiftListLines) {
  testing::TempDir dir;
  AcquisitionState s;
  s.SaveShiftList = true;
  s.ShiftFile.Create(dir.path() / ShiftFileName);
  s.ShiftByteHigh = 0x01;
  DecodeShiftBlock(s);  // before any GPS block the time is just the two colons
  s.GpsTime.Hour = "00";
  s.GpsTime.Minute = "00";
  s.GpsTime.Second = "00";
  DecodeShiftBlock(s);
  s.ShiftByteHigh = 0x7F;
  s.ShiftByteLow = 0x7F;
  DecodeShiftBlock(s);
  s.ShiftFile.Close();
  EXPECT_EQ(testing::ReadText(dir.path() / ShiftFileName),
            "::; 128; shift\r\n00:00:00; 128; shift\r\n00:00:00; 16383; shift\r\n");
}

}  // namespace
}  // namespace velmont
