// The stamps that complete a recording, on a real file laid out as the recorder writes it:
// 0xF0, header, placeholder block, stream bytes.
#include <gtest/gtest.h>

#include <string>

#include "Constants.h"
#include "Gps.h"
#include "Header.h"
#include "RecordTestUtil.h"
#include "Stamps.h"

namespace velmont {
namespace {

using testing::Bytes;
using testing::BytesOf;

// The end-stamp cases below show that this text yields time 00:00:00 and date 11/11/11.
const std::string Example(GpsPlaceholderText);
// Builds the end stamp that the tests expect, with both voltages zero and a trailing DUMMY field.
const std::string EndStamp(const char* time, const char* date) {
  return std::string("E_TIME=") + time + ";E_DATE=" + date + ";D_VOLT=0;E_VOLT=0;DUMMY";
}

// Data blocks of 3 channels whose payload bytes count up, so every moved byte is recognisable.
Bytes DataBlocks(int count, int channels = 3) {
  Bytes bytes;
  for (int b = 0; b < count; ++b) {
    // The blocks at b = 99, 199, … carry SecondMarker. Each block is one marker plus 4 bytes per
    // channel, which makes 13 bytes at 3 channels.
    bytes.push_back(b % 100 == 99 ? SecondMarker : DataMarker);
    // Masking with 0x7F keeps the top bit clear in every payload byte.
    for (int i = 0; i < 4 * channels; ++i) bytes.push_back(static_cast<std::uint8_t>((b * 7 + i) & 0x7F));
  }
  return bytes;
}

// Holds a state that has saving on and its header built from the settings, and creates the
// recording file in a temporary directory.
struct RecordingFixture {
  testing::TempDir dir;
  AcquisitionState s;
  std::filesystem::path path = dir.path() / RecordingFileName;

  RecordingFixture() {
    s.SaveStream = true;
    BuildHeaderFromSettings(s);
    EXPECT_TRUE(s.RecordingFile.Create(path));
  }
  // The file as the recording leaves it before its end stamp: the stream ends here.
  void Write(const Bytes& bytes) {
    s.RecordingFile.Write(bytes.data(), bytes.size());
    // Each write moves StreamEndOffset to the position after the bytes just written, so a later
    // Write extends the stream.
    s.StreamEndOffset = s.RecordingFile.Position();
  }
  Bytes Finish() {
    s.RecordingFile.Close();
    return testing::ReadAll(path);
  }
  Bytes HeaderBlock() const {
    Bytes bytes{HeaderMarker};
    // Rebuilds the header block: HeaderMarker followed by the first HeaderLength bytes of
    // HeaderBytes. When called after a stamp, it shows the stamped header.
    bytes.insert(bytes.end(), s.HeaderBytes.begin(), s.HeaderBytes.begin() + s.HeaderLength);
    return bytes;
  }
  void DecodeGps(const std::string& text) {
    s.GpsText = text;
    CheckGpsBlock(s);
    // The count restarts at zero after each decode, so tests set BlocksSinceGpsBlock afterwards to
    // stand for data received since that block.
    s.BlocksSinceGpsBlock = 0;
  }
};

TEST(WriteEndStamp, LastGpsTimePlusWholeSecondsOfData) {
  const struct {
    std::int32_t blocks;
    const char* time;
    const char* why;
  } cases[] = {
      {0, "00:00:00", "the example block itself"},
      {150, "00:00:00", "1 second of data: the last GPS time unchanged"},
      {199, "00:00:00", "still 1 second"},
      {250, "00:00:02", "2 seconds: the time moves forward"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh fixture, because each case writes and closes its own file.
    RecordingFixture f;
    f.DecodeGps(Example);
    f.s.BlocksSinceGpsBlock = c.blocks;
    f.Write(f.HeaderBlock());
    WriteEndStamp(f.s);
    Bytes expected = f.HeaderBlock();
    expected.push_back(EndStampMarker);
    testing::Append(expected, BytesOf(EndStamp(c.time, "11/11/11")));
    EXPECT_EQ(f.Finish(), expected) << c.why;
  }
}

TEST(WriteEndStamp, DayCarryAcrossMidnight) {
  RecordingFixture f;
  // The splice keeps Example but replaces its first 9 characters and the six at positions 43 to
  // 48.
  f.DecodeGps(">RPV86390" + Example.substr(9, 34) + "235935" + Example.substr(49));  // 23:59:35 UTC
  f.s.BlocksSinceGpsBlock = 3000;                                                    // 30 s later
  WriteEndStamp(f.s);
  // 23:59:35 plus 30 s is 00:00:05, so the date moves from 11/11/11 to 11/11/12.
  EXPECT_EQ(f.s.EndStampText, EndStamp("00:00:05", "11/11/12"));
}

TEST(PatchStartGps, PlaceholderMovesBehindThePartSecondBeforeTheFirstGpsBlock) {
  // 250 data blocks at 100/s with 3 channels before the first GPS block: 2 whole seconds, and the
  // start block follows (250 mod 100 + 1) x 13 = 663 stream bytes.
  RecordingFixture f;
  f.s.GpsPlaceholderWritten = true;
  Bytes file = f.HeaderBlock();
  file.push_back(GpsMarker);
  testing::Append(file, BytesOf(GpsPlaceholderText));
  testing::Append(file, Bytes{ShiftMarker, 0x00, 0x00});
  Bytes stream = DataBlocks(250);
  stream.push_back(GpsMarker);
  testing::Append(stream, BytesOf(Example));
  testing::Append(stream, DataBlocks(40));
  testing::Append(file, stream);
  f.Write(file);

  // This is set before DecodeGps: 250 data blocks preceded the first GPS block, and the move
  // length is computed from that count.
  f.s.BlocksSinceGpsDecode = 250;
  f.DecodeGps(Example);
  ASSERT_TRUE(f.s.StartGpsPatchPending);
  f.s.GpsLeapSeconds = "15";
  // These bytes replace the two zeros after ShiftMarker in the rewritten block, as the expected
  // bytes below show.
  f.s.CapturedShift = {0x12, 0x34};
  PatchStartGps(f.s);
  EXPECT_EQ(f.s.MoveByteCount, 663);

  const std::size_t h = static_cast<std::size_t>(f.s.HeaderLength);
  // The file up to and including the header block stays as it was.
  Bytes expected(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(h + 1));
  // The first 663 stream bytes now sit where the placeholder began, directly after the header
  // block.
  expected.insert(expected.end(), stream.begin(), stream.begin() + 663);
  expected.push_back(GpsMarker);
  // The first GPS time less 2 s: GPS seconds 13, 23:59:58 UTC on 10 November, new checksums.
  testing::Append(expected,
                  BytesOf(">RPV00013+5200000+0130000000000012;*7F<>RTM2359585101011201115107100000;*60<"));
  testing::Append(expected, Bytes{ShiftMarker, 0x12, 0x34});
  expected.insert(expected.end(), stream.begin() + 663, stream.end());  // in place from H+81+663 on
  const Bytes got = f.Finish();
  // The placeholder and the rewritten GPS block have the same size, so the file length does not
  // change.
  EXPECT_EQ(got.size(), file.size());
  // mismatch locates the first differing byte, so a failure reports an offset rather than two
  // whole files.
  const auto diff = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  EXPECT_EQ(diff.first, got.end()) << "first difference at " << (diff.first - got.begin());
}

TEST(PatchStartGps, MovesMoreThanTheInitialBufferAtAHeaderOffset) {
  // 4000 samples per second, 6 channels, 3999 blocks before the first GPS block: 100000 bytes move,
  // more than the 60000 the buffer starts with. The header block stands at offset 500 (a device
  // header block made the first write later in the file).
  RecordingFixture f;
  f.s.ChannelCount = 6;
  f.s.SampleRate = 4000;
  f.s.HeaderFileOffset = 500;
  // 500 filler bytes stand before the header block, and they must come out untouched.
  Bytes file(500, 0x80);
  testing::Append(file, f.HeaderBlock());
  const Bytes placeholder = [] {
    Bytes b{GpsMarker};
    testing::Append(b, BytesOf(GpsPlaceholderText));
    testing::Append(b, Bytes{ShiftMarker, 0, 0});
    return b;
  }();
  testing::Append(file, placeholder);
  const Bytes stream = DataBlocks(4100, 6);
  testing::Append(file, stream);
  f.Write(file);

  f.s.SaveStream = true;
  f.s.GpsPlaceholderWritten = true;
  // At 4000 blocks per second, (3999 mod 4000 + 1) × (1 + 4 × 6) = 4000 × 25 = 100000 bytes.
  f.s.BlocksSinceGpsDecode = 3999;
  f.DecodeGps(Example);
  PatchStartGps(f.s);
  ASSERT_EQ(f.s.MoveByteCount, 100000);
  const Bytes got = f.Finish();
  ASSERT_EQ(got.size(), file.size());
  // start is the first byte after the filler, HeaderMarker and HeaderLength header bytes.
  const std::size_t start = 500 + 1 + static_cast<std::size_t>(f.s.HeaderLength);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(start), file.begin()));
  EXPECT_TRUE(
      std::equal(stream.begin(), stream.begin() + 100000, got.begin() + static_cast<std::ptrdiff_t>(start)));
  // The GPS block follows the moved bytes: the marker, the 76 characters of GpsBlockText, then the
  // shift marker and two bytes, 80 bytes in all.
  EXPECT_EQ(got[start + 100000], GpsMarker);
  EXPECT_EQ(std::string(got.begin() + static_cast<std::ptrdiff_t>(start + 100001),
                        got.begin() + static_cast<std::ptrdiff_t>(start + 100001 + 76)),
            f.s.GpsBlockText);
  // Stream bytes past the moved part stay in place from start + 100080 onwards.
  EXPECT_TRUE(std::equal(got.begin() + static_cast<std::ptrdiff_t>(start + 100080), got.end(),
                         stream.begin() + 100000));
}

TEST(WriteStartStamp, FromThePcClockWhenNoGpsBlockArrived) {
  RecordingFixture f;
  // These clock parts give 07:08:09 and the two-digit-year date 24/03/05. The file name takes
  // month, day, hour and minute: 03050708.
  f.s.TimeParts = {2024, 3, 5, 7, 8, 9, 123};
  f.Write(f.HeaderBlock());
  f.Write(DataBlocks(3));
  const std::size_t length = static_cast<std::size_t>(f.s.HeaderLength);
  WriteStartStamp(f.s);
  EXPECT_NE(f.s.HeaderText.find(";S_TIME=07:08:09;S_DATE=24/03/05;"), std::string::npos);
  // The stamp keeps the header text at its length, so it can be written over the header block in
  // place.
  EXPECT_EQ(f.s.HeaderText.size(), length);
  EXPECT_EQ(f.s.FinalFileName, "03050708.000");
  Bytes expected = f.HeaderBlock();
  testing::Append(expected, DataBlocks(3));
  // HeaderBlock is read after the stamp, so the expected file holds the stamped header followed by
  // unchanged data.
  EXPECT_EQ(f.Finish(), expected);
}

TEST(WriteStartStamp, FromTheFirstGpsBlockWithoutAPatch) {
  RecordingFixture f;
  f.Write(f.HeaderBlock());
  f.DecodeGps(">RPV45015" + Example.substr(9, 34) + "123000" + Example.substr(49));  // 12:30:00
  // S_TIME comes from the 12:30:00 block, not from Example, even though Example was decoded last.
  f.DecodeGps(Example);  // a later block: the stamp still takes the first one
  WriteStartStamp(f.s);
  EXPECT_NE(f.s.HeaderText.find(";S_TIME=12:30:00;S_DATE=11/11/11;"), std::string::npos);
  EXPECT_EQ(f.s.FinalFileName, "11111230.000");
}

TEST(WriteStartStamp, AfterThePatchTakesTheTimeRecordingBegan) {
  RecordingFixture f;
  f.s.GpsPlaceholderWritten = true;
  f.Write(f.HeaderBlock());
  f.Write(DataBlocks(400));
  // 350 blocks before the first GPS block means 3 whole seconds at 100 per second.
  f.s.BlocksSinceGpsDecode = 350;
  f.DecodeGps(Example);
  f.s.GpsLeapSeconds = "15";
  PatchStartGps(f.s);
  WriteStartStamp(f.s);
  // The start becomes the first GPS time less 3 s: 00:00:00 on 11/11/11 turns into 23:59:57 on
  // 11/11/10.
  EXPECT_NE(f.s.HeaderText.find(";S_TIME=23:59:57;S_DATE=11/11/10;"), std::string::npos);
  EXPECT_EQ(f.s.FinalFileName, "11102359.000");
}

TEST(FinalFileName, SafeFields) {
  // Letters, digits, '-' and '_' pass unchanged. Every other byte, a lone non-ASCII one included,
  // becomes '_'.
  EXPECT_EQ(SafeNameField("017"), "017");
  EXPECT_EQ(SafeNameField("a-B_9"), "a-B_9");
  EXPECT_EQ(SafeNameField("../\\:*x y"), "______x_y");
  EXPECT_EQ(SafeNameField("\xE9"), "_");
  AcquisitionState s;
  s.GpsTime.Month = "12";
  s.GpsTime.Day = "31";
  s.GpsTime.Hour = "23";
  s.GpsTime.Minute = "59";
  s.DeviceNumber = "12345";
  // The name is month, day, hour and minute, then a dot, then the device number with its unsafe
  // characters replaced.
  EXPECT_EQ(BuildFinalFileName(s), "12312359.12345");
  s.DeviceNumber = "/etc/";
  EXPECT_EQ(BuildFinalFileName(s), "12312359._etc_");
}

}  // namespace
}  // namespace velmont
