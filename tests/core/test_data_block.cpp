// Data block decoding and error accounting: the 24-bit values, the instant stored per correct
// block, the three error kinds with their lines in the right lists, and the recording flush
// during the last second of a screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Constants.h"
#include "DataBlock.h"
#include "HighPass.h"
#include "RecordTestUtil.h"
#include "Recording.h"

namespace velmont {
namespace {

using testing::ReadText;
using testing::TempDir;

TEST(DecodeChannelValue, SignExtensionTable) {
  const struct {
    std::uint8_t bytes[4];
    std::int32_t value;
    const char* why;
  } cases[] = {
      {{0x7F, 0x7F, 0x7F, 0x07}, -1, "16777215 is -1 in 24 bits"},
      {{0x40, 0x00, 0x00, 0x00}, -8388608, "8388608 is the most negative value"},
      {{0x3F, 0x7F, 0x7F, 0x07}, 8388607, "the largest positive value stays"},
      {{0x00, 0x00, 0x00, 0x00}, 0, "zero"},
      {{0x00, 0x00, 0x01, 0x05}, 13, "b3 weighs 8, b4 1"},
      {{0x00, 0x01, 0x00, 0x00}, 1024, "b2 weighs 1024"},
      {{0x7F, 0x7F, 0x7F, 0x7F}, 119, "b4 above 7 is summed without masking: 16777335 - 16777216"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeChannelValue(c.bytes), c.value) << c.why;
}

// Drives DecodeDataBlock as the stream loop does: the payload in BlockPayload (1-based), BlockPos
// one past the last byte, StreamByte the block's marker.
class DataBlockTest : public ::testing::Test {
 protected:
  DataBlockTest() {
    s.WorkDir = dir.path();
    s.ChannelCount = 3;
    s.BlockPayloadLength = 12;
    s.SampleRate = 100;
    s.ScreenSeconds = 8;
    s.ScreenSecond = 0;
    s.FirstScreen = true;
  }

  void Block(std::uint8_t marker, const std::vector<std::uint8_t>& payload) {
    for (std::size_t i = 0; i < payload.size(); ++i) s.BlockPayload[i + 1] = payload[i];
    s.BlockPos = static_cast<std::int32_t>(payload.size()) + 1;
    s.StreamByte = marker;
    DecodeDataBlock(s);
  }
  void Good(std::uint8_t marker = DataMarker) { Block(marker, std::vector<std::uint8_t>(12, 0x01)); }
  void Goods(int count) {
    for (int i = 0; i < count; ++i) Good();
  }
  void Mark() { Good(SecondMarker); }

  // The state as it stands after one second of correct blocks and its mark, past the first
  // screen, so that the GPS seconds count.
  void StartPastFirstScreen(std::int32_t gpsSecondCount) {
    s.FirstScreen = false;
    s.GpsSecondCount = gpsSecondCount;
    s.LastMarkSecondCount = gpsSecondCount;
    s.BlocksSinceMark = 1;  // the mark block itself
  }

  TempDir dir;
  AcquisitionState s;
};

TEST_F(DataBlockTest, CorrectBlockStoresOneInstantPerChannel) {
  Block(DataMarker, {0x7F, 0x7F, 0x7F, 0x07, 0x40, 0x00, 0x00, 0x00, 0x3F, 0x7F, 0x7F, 0x07});
  Block(SecondMarker, {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03});
  EXPECT_EQ(std::vector<std::int32_t>(s.SampleBuffer.begin(), s.SampleBuffer.begin() + 6),
            (std::vector<std::int32_t>{-1, -8388608, 8388607, 1, 2, 3}));
  EXPECT_EQ(s.SecondMarkFlags[0], 0);  // 0x80: a plain data block
  EXPECT_EQ(s.SecondMarkFlags[3], 1);  // 0x9F carries the second mark
  EXPECT_EQ(s.GoodBlockCount, 2);
  EXPECT_EQ(s.SampleWritePos, 6);
  EXPECT_EQ(s.SecondSampleCount, 2);
  EXPECT_FALSE(s.BlockErrorFlag);
}

TEST_F(DataBlockTest, HighPassFiltersEachValueBeforeItIsStored) {
  s.HighPassOn = true;
  s.HighPassShift = 4;
  AcquisitionState expected;  // the same filter state, stepped by hand
  expected.HighPassOn = true;
  expected.HighPassShift = 4;
  for (int round = 0; round < 3; ++round) {
    Block(DataMarker, {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00});
    for (int c = 1; c <= 3; ++c) {
      const std::int32_t want = HighPassStep(expected, c, c * 131072);
      EXPECT_EQ(s.SampleBuffer[static_cast<std::size_t>(round * 3 + c - 1)], want) << round << ' ' << c;
    }
  }
}

// Wrong length, the empty block (marker right after marker) among them: counted and listed with
// K, not stored, yet counted in BlocksSinceMark.
TEST_F(DataBlockTest, WrongLengthBlocksAreCountedListedAndNotStored) {
  s.SaveErrorList = true;
  OpenErrorFile(s);
  Goods(2);
  Block(DataMarker, {});                                // empty block, K = 0
  Block(DataMarker, std::vector<std::uint8_t>(11, 1));  // one byte short
  Block(DataMarker, std::vector<std::uint8_t>(13, 1));  // never ended: 4 x ChannelCount + 1
  EXPECT_TRUE(s.BlockErrorFlag);
  EXPECT_EQ(s.BlockErrorCount, 3);
  EXPECT_EQ(s.GoodBlockCount, 2);
  EXPECT_EQ(s.SampleWritePos, 6);
  EXPECT_EQ(s.SecondSampleCount, 2);
  EXPECT_EQ(s.BlocksSinceMark, 5);
  EXPECT_EQ(s.BlockErrorLine, ";4;13 Bytes");
  Good();
  EXPECT_FALSE(s.BlockErrorFlag);  // cleared by the next correct block
  CloseListFiles(s);
  EXPECT_EQ(ReadText(dir.path() / "error.csv"), ";2;0 Bytes\r\n;3;11 Bytes\r\n;4;13 Bytes\r\n");
}

struct MarkCase {
  const char* name;
  bool firstScreen;
  std::int32_t gpsBefore, gpsAtMark;
  int blocksBetween;  // blocks since the previous mark, that mark counted
  bool secError;
  std::int64_t d;
  bool spsError;
};

// One second mark after `blocksBetween` blocks; what the checks find.
TEST_F(DataBlockTest, SecondMarkChecksTable) {
  const MarkCase cases[] = {
      {"100 blocks, 1 s: all well", false, 500, 501, 100, false, 0, false},
      {"150 blocks, 2 s: 1.5 rounds to 2", false, 500, 502, 150, false, 0, true},
      {"150 blocks, 1 s: counted 2", false, 500, 501, 150, true, -1, true},
      {"250 blocks, 2 s: 2.5 rounds to the even 2", false, 500, 502, 250, false, 0, true},
      {"250 blocks, 3 s: counted 2, not 3", false, 500, 503, 250, true, 1, true},
      {"first screen: elapsed is always 1", true, 100, 4711, 100, false, 0, false},
      {"first mark after START with 30 blocks", true, 0, 7, 30, true, 1, true},
      {"midnight: 86399 to 0", false, 86399, 0, 100, true, -86400, false},
      {"49 blocks round to 0, 1 s elapsed", false, 10, 11, 49, true, 1, true},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    s.SpsErrorCount = s.SecErrorCount = 0;
    s.FirstScreen = c.firstScreen;
    s.GpsSecondCount = c.gpsBefore;
    s.LastMarkSecondCount = c.gpsBefore;
    s.BlocksSinceMark = 1;
    Goods(c.blocksBetween - 1);
    s.GpsSecondCount = c.gpsAtMark;
    ASSERT_EQ(s.BlocksSinceMark, c.blocksBetween);
    Mark();
    EXPECT_EQ(s.SecErrorFlag, c.secError);
    EXPECT_EQ(s.SecErrorCount, c.secError ? 1 : 0);
    if (c.secError) {
      EXPECT_EQ(s.SecErrorLine, ":: ; " + std::to_string(c.d) + "; sec");
    }
    EXPECT_EQ(s.SpsErrorFlag, c.spsError);
    EXPECT_EQ(s.SpsErrorCount, c.spsError ? 1 : 0);
    if (c.spsError) {
      EXPECT_EQ(s.SpsErrorLine, ":: ; " + std::to_string(c.blocksBetween) + "; sps");
    }
    EXPECT_EQ(s.LastMarkSecondCount, c.gpsAtMark);
    EXPECT_EQ(s.BlocksSinceMark, 1);  // the mark block starts the next second
  }
}

// The flags of a failed check stay set until the next mark, then clear when it passes.
TEST_F(DataBlockTest, CheckFlagsHoldUntilTheNextMark) {
  StartPastFirstScreen(10);
  Goods(48);
  s.GpsSecondCount = 11;
  Mark();  // 49 blocks in 1 s: both checks fail
  EXPECT_TRUE(s.SpsErrorFlag);
  EXPECT_TRUE(s.SecErrorFlag);
  Goods(50);
  EXPECT_TRUE(s.SpsErrorFlag);
  EXPECT_TRUE(s.SecErrorFlag);
  Goods(49);
  s.GpsSecondCount = 12;
  Mark();
  EXPECT_FALSE(s.SpsErrorFlag);
  EXPECT_FALSE(s.SecErrorFlag);
  EXPECT_EQ(s.SpsErrorCount, 1);
  EXPECT_EQ(s.SecErrorCount, 1);
}

// A wrong-length mark block still checks the second; it is counted in the next second.
TEST_F(DataBlockTest, WrongLengthMarkBlockStillChecksTheSecond) {
  StartPastFirstScreen(20);
  Goods(99);
  s.GpsSecondCount = 21;
  Block(SecondMarker, std::vector<std::uint8_t>(5, 1));
  EXPECT_TRUE(s.BlockErrorFlag);
  EXPECT_FALSE(s.SpsErrorFlag);
  EXPECT_FALSE(s.SecErrorFlag);
  EXPECT_EQ(s.BlocksSinceMark, 1);
}

// Which list receives which line, for each setting of the two boxes.
TEST_F(DataBlockTest, LinesGoToTheRightLists) {
  for (const bool saveErrors : {false, true}) {
    for (const bool saveShift : {false, true}) {
      SCOPED_TRACE(std::string("errors ") + (saveErrors ? "on" : "off") + ", shift " +
                   (saveShift ? "on" : "off"));
      TempDir lists;
      AcquisitionState t;
      t.WorkDir = lists.path();
      t.SaveErrorList = saveErrors;
      t.SaveShiftList = saveShift;
      if (saveErrors) OpenErrorFile(t);
      if (saveShift) OpenShiftFile(t);
      t.GpsTime.Hour = "12", t.GpsTime.Minute = "00", t.GpsTime.Second = "05";
      t.FirstScreen = false;
      t.GpsSecondCount = 43205;
      t.LastMarkSecondCount = 43203;
      t.GoodBlockCount = 4711;
      t.BlockPayloadLength = 12;
      t.BlockPos = 12;  // 11 bytes
      t.StreamByte = DataMarker;
      DecodeDataBlock(t);
      t.BlocksSinceMark = 99;
      t.BlockPos = 13;
      t.StreamByte = SecondMarker;
      DecodeDataBlock(t);  // 99 blocks over 2 s: counted 1, D = 1
      CloseListFiles(t);

      EXPECT_EQ(t.BlockErrorLine, ";4711;11 Bytes");
      EXPECT_EQ(t.SecErrorLine, "12:00:05 ; 1; sec");
      EXPECT_EQ(t.SpsErrorLine, "12:00:05 ; 99; sps");
      EXPECT_EQ(std::filesystem::exists(lists.path() / "error.csv"), saveErrors);
      EXPECT_EQ(std::filesystem::exists(lists.path() / "shift.csv"), saveShift);
      if (saveErrors) {
        EXPECT_EQ(ReadText(lists.path() / "error.csv"),
                  ";4711;11 Bytes\r\n12:00:05 ; 1; sec\r\n12:00:05 ; 99; sps\r\n");
      }
      if (saveShift) {
        EXPECT_EQ(ReadText(lists.path() / "shift.csv"), "12:00:05 ; 99; sps\r\n");
      }
    }
  }
}

// A failed line does not cut the block short: it is decoded and counted whole, and the failure
// waits in ListFailure for the loop to end the acquisition.
TEST_F(DataBlockTest, AFailedLineWriteIsKeptAndTheBlockDecodedWhole) {
  s.SaveErrorList = true;
  s.ErrorFile.Create("/dev/full");
  Block(DataMarker, {});
  ASSERT_TRUE(s.ListFailure);
  EXPECT_EQ(s.ListFailure->code(), ENOSPC);
  EXPECT_EQ(s.BlockErrorCount, 1);
  AbandonFiles(s);
}

// At 100 samples per second and eight seconds per screen the recording is written once for every
// block of the eighth second and at no other time; the first of those writes ends FirstScreen.
TEST_F(DataBlockTest, RecordingFlushesDuringTheLastSecondOfEachScreen) {
  s.SaveStream = true;
  s.NoDeviceHeader = false;
  s.HeaderLength = 3;
  s.HeaderBytes[0] = 'H', s.HeaderBytes[1] = '=', s.HeaderBytes[2] = '1';
  OpenRecordingFile(s);
  ASSERT_TRUE(s.SaveStream);
  const auto recording = dir.path() / "streamdat.bin";

  int flushes = 0;
  std::uintmax_t lastSize = 0;
  for (int screen = 0; screen < 2; ++screen) {
    for (int second = 0; second < 8; ++second) {
      s.ScreenSecond = second;
      for (int block = 0; block < 100; ++block) {
        AppendStreamByte(s, DataMarker);
        for (int i = 0; i < 12; ++i) AppendStreamByte(s, 0x01);
        Good();
        const std::uintmax_t size = std::filesystem::file_size(recording);
        if (size != lastSize) ++flushes;
        EXPECT_EQ(size != lastSize, second == 7) << screen << ' ' << second << ' ' << block;
        EXPECT_EQ(s.FirstScreen, screen == 0 && second < 7);
        lastSize = size;
      }
      s.SecondSampleCount = 0;  // the plot of the second
    }
    s.SampleWritePos = 0;  // the end of the screen
  }
  EXPECT_EQ(flushes, 200);
  EXPECT_TRUE(s.GpsPlaceholderWritten);  // no GPS block: the placeholder went in front
  // F0 + header + placeholder (80) + every block received up to the last one.
  EXPECT_EQ(lastSize, 1 + 3 + 80 + 13u * 1600u);
  AbandonFiles(s);
}

TEST_F(DataBlockTest, PlaceholderFlagIsNotSetOnceAGpsBlockWasSeen) {
  s.GpsSeen = true;
  s.ScreenSecond = 7;
  Good();
  EXPECT_FALSE(s.GpsPlaceholderWritten);
  EXPECT_FALSE(s.FirstScreen);
}

// A screen that no longer fits SampleBuffer (its invariant broken elsewhere) never makes a block
// write past the end: the block is not stored, but it counts, so the screen still ends.
TEST_F(DataBlockTest, BlockThatWouldPassTheBufferEndIsNotStored) {
  s.SampleWritePos = SampleBufferCapacity - 2;
  const std::int32_t before = s.SampleBuffer[SampleBufferCapacity - 2];
  Good();
  EXPECT_EQ(s.SampleBuffer[SampleBufferCapacity - 2], before);
  EXPECT_EQ(s.GoodBlockCount, 1);
  EXPECT_EQ(s.SecondSampleCount, 1);
  EXPECT_EQ(s.SampleWritePos, SampleBufferCapacity + 1);

  s.SampleWritePos = SampleBufferCapacity - 3;  // exactly the last instant
  Good();
  EXPECT_EQ(s.SampleBuffer[SampleBufferCapacity - 1], DecodeChannelValue(&s.BlockPayload[9]));
}

TEST_F(DataBlockTest, SampleRateBelowOneChecksNothingAndNeverDivides) {
  StartPastFirstScreen(10);
  s.SampleRate = 0;
  Goods(5);
  s.GpsSecondCount = 11;
  Mark();
  EXPECT_FALSE(s.SecErrorFlag);
  EXPECT_FALSE(s.SpsErrorFlag);
  EXPECT_EQ(s.BlocksSinceMark, 1);
  EXPECT_EQ(s.LastMarkSecondCount, 11);
}

}  // namespace
}  // namespace velmont
