// The recording as the stream loop makes it: each byte reaches the file exactly once (the marker
// that ends a data block is not written by the flush inside it), a device header block in the
// middle of the stream starts a new first write, and the end rewrites that header where it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "Acquisition.h"
#include "Constants.h"
#include "ControlModel.h"
#include "RecordTestUtil.h"
#include "SimTestUtil.h"
#include "StreamLoop.h"

namespace velmont {
namespace {

using testing::Append;
using testing::Bytes;
using testing::BytesOf;
using testing::Generate;
using testing::Generated;
using testing::ReadAll;
using testing::SmallConfig;
using testing::TempDir;

constexpr std::string_view LocalHeader = "HALD_V=V0.0xxx;DEV_NO=000;";
constexpr std::string_view DeviceHeader = "HALD_V=V2.0;DEV_NO=077;P_AMPL=16;CH_NUM=3;S_RATE=100;";

Bytes DataBlockBytes(std::uint8_t marker, std::uint8_t fill) {
  Bytes block(13, fill);
  block[0] = marker;
  return block;
}

Bytes PlaceholderBlocks() {
  Bytes b{GpsMarker};
  Append(b, BytesOf(">RPV00015+5200000+0130000000000012;*79<>RTM0000005101111201115107100000;*61<"));
  Append(b, {ShiftMarker, 0x00, 0x00});
  return b;
}

// The recording of `stream` made by a fresh acquisition fed `chunk` bytes at a time; STOP after it.
Bytes RecordStream(const Bytes& stream, std::size_t chunk, std::int64_t* headerFileOffset) {
  TempDir dir;
  NullCanvas canvas;
  ControlModel view(canvas);
  view.PresetChecked(Control::SaveStreamCheckBox, true);
  AcquisitionState s;
  s.WorkDir = dir.path();
  s.ScreenSeconds = 1;  // every data block falls in the last second of its screen and flushes
  InitStart(s, view);
  std::copy(LocalHeader.begin(), LocalHeader.end(), s.HeaderBytes.begin());
  s.HeaderLength = static_cast<std::int32_t>(LocalHeader.size());
  s.NoDeviceHeader = false;  // keep the local header's stamps out of this test

  StreamLoop loop(s, view);
  loop.Connect2Vorn();
  EXPECT_TRUE(s.SaveStream);
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    loop.Feed(stream.data() + at, std::min(chunk, stream.size() - at));
    if (loop.PauseRequestedMs() > 0) loop.Resume();
  }
  s.StopRequested = true;
  loop.Finish();
  EXPECT_TRUE(loop.Ended());
  *headerFileOffset = s.HeaderFileOffset;
  return ReadAll(dir.path() / "streamdat.bin");
}

TEST(RecordingThroughTheStreamLoop, DeviceHeaderMidStreamEachByteOnce) {
  Bytes stream;
  Append(stream, DataBlockBytes(DataMarker, 1));
  Append(stream, DataBlockBytes(DataMarker, 2));
  stream.push_back(HeaderMarker);
  Append(stream, BytesOf(DeviceHeader));
  Append(stream, DataBlockBytes(DataMarker, 3));
  Append(stream, DataBlockBytes(SecondMarker, 4));
  Append(stream, {DataMarker, 5, 5, 5});  // cut by STOP

  Bytes expected{HeaderMarker};
  Append(expected, BytesOf(LocalHeader));
  Append(expected, PlaceholderBlocks());
  Append(expected, DataBlockBytes(DataMarker, 1));
  Append(expected, DataBlockBytes(DataMarker, 2));
  const auto deviceHeaderOffset = static_cast<std::int64_t>(expected.size());
  expected.push_back(HeaderMarker);
  Append(expected, BytesOf(DeviceHeader));
  Append(expected, PlaceholderBlocks());
  Append(expected, DataBlockBytes(DataMarker, 3));
  Append(expected, DataBlockBytes(SecondMarker, 4));
  Append(expected, {DataMarker, 5, 5, 5});
  expected.push_back(EndMarker);

  for (const std::size_t chunk :
       {stream.size(), std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{13}}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    std::int64_t headerFileOffset = -1;
    EXPECT_EQ(RecordStream(stream, chunk, &headerFileOffset), expected);
    EXPECT_EQ(headerFileOffset, deviceHeaderOffset);
  }
}

// The whole finishing order with a local header and a GPS block that came after the recording
// began: last flush, end stamp, 0xEF, the placeholder replaced behind the blocks before the GPS
// block, the start stamp in the header, the header again at offset 0, and the final name.
TEST(RecordingThroughTheStreamLoop, FinishingStampsPatchesAndRenames) {
  const std::string placeholder =
      ">RPV00015+5200000+0130000000000012;*79<>RTM0000005101111201115107100000;*61<";
  const std::string localHeader = "HALD_V=V0.0xxx;DEV_NO=000;" + std::string(StampTail);
  TempDir dir;
  NullCanvas canvas;
  ControlModel view(canvas);
  view.PresetChecked(Control::SaveStreamCheckBox, true);
  AcquisitionState s;
  s.WorkDir = dir.path();
  s.ScreenSeconds = 1;
  InitStart(s, view);
  s.HeaderText = localHeader;
  std::copy(localHeader.begin(), localHeader.end(), s.HeaderBytes.begin());
  s.HeaderLength = static_cast<std::int32_t>(localHeader.size());
  s.NoDeviceHeader = true;

  StreamLoop loop(s, view);
  loop.Connect2Vorn();
  Bytes stream;
  Append(stream, DataBlockBytes(DataMarker, 1));
  Append(stream, DataBlockBytes(DataMarker, 2));
  stream.push_back(GpsMarker);
  Append(stream, BytesOf(placeholder));  // the example block: 00:00:00 on 11/11/11
  Append(stream, DataBlockBytes(DataMarker, 3));
  Append(stream, {DataMarker, 5, 5, 5});  // cut by STOP
  loop.Feed(stream.data(), stream.size());
  s.StopRequested = true;
  loop.Finish();
  ASSERT_TRUE(s.GpsSeen);

  std::string stampedHeader = localHeader;
  stampedHeader.replace(stampedHeader.find("S_TIME=11:11:00;S_DATE=11/11/11"), 31,
                        "S_TIME=00:00:00;S_DATE=11/11/11");
  Bytes expected{HeaderMarker};
  Append(expected, BytesOf(stampedHeader));
  // (2 mod 100 + 1) x 13 = 39 bytes moved in front of the start GPS block: the two data blocks
  // and the first 13 bytes of the GPS block as received.
  Append(expected, DataBlockBytes(DataMarker, 1));
  Append(expected, DataBlockBytes(DataMarker, 2));
  expected.push_back(GpsMarker);
  Append(expected, BytesOf(placeholder.substr(0, 12)));
  expected.push_back(GpsMarker);  // the start GPS block and the captured (never received) shift
  Append(expected, BytesOf(placeholder));
  Append(expected, {ShiftMarker, 0x00, 0x00});
  Append(expected, BytesOf(placeholder.substr(12)));  // from here on the stream stays in place
  Append(expected, DataBlockBytes(DataMarker, 3));
  Append(expected, {DataMarker, 5, 5, 5});
  expected.push_back(EndStampMarker);
  Append(expected, BytesOf("E_TIME=00:00:00;E_DATE=11/11/11;D_VOLT=0;E_VOLT=0;DUMMY"));
  expected.push_back(EndMarker);

  EXPECT_FALSE(std::filesystem::exists(dir.path() / "streamdat.bin"));
  EXPECT_EQ(ReadAll(dir.path() / "11110000.000"), expected);
}

// The complete blocks handed to the file between two feeds (as the driver does at least once a
// second) change when bytes reach the disk, never what the finished file holds: the same file as
// the flushes alone make, whatever the chunks, with a placeholder (no GPS fix in the first
// seconds), a device header in the middle and short blocks. In the middle of the run the file
// already holds the blocks the flushes alone would still keep in memory.
TEST(RecordingThroughTheStreamLoop, CompleteBlocksFlushedEarlyGiveTheSameFile) {
  sim::SimConfig config = SmallConfig(3, 100, 30);
  config.gpsAfterSeconds = 10;
  config.faults = {{sim::FaultKind::MidHeader, 0.0, 19}, {sim::FaultKind::ShortBlock, 0.01, std::nullopt}};
  const Generated g = Generate(config);
  Bytes stream = g.preamble;
  Append(stream, g.bytes);

  auto record = [&](std::size_t chunk, bool flushEarly, std::size_t* midwayFileSize) {
    TempDir dir;
    NullCanvas canvas;
    ControlModel view(canvas);
    view.PresetChecked(Control::SaveStreamCheckBox, true);
    AcquisitionState s;
    s.WorkDir = dir.path();
    InitStart(s, view);
    StreamLoop loop(s, view);
    loop.Connect2Vorn();
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      loop.Feed(stream.data() + at, std::min(chunk, stream.size() - at));
      while (loop.PauseRequestedMs() > 0) loop.Resume();
      if (flushEarly) loop.FlushCompleteBlocks();
      if (at < stream.size() * 2 / 5 && at + chunk >= stream.size() * 2 / 5)
        *midwayFileSize = ReadAll(dir.path() / "streamdat.bin").size();
    }
    s.StopRequested = true;
    loop.Finish();
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) return ReadAll(entry.path());
    return Bytes{};
  };
  std::size_t lateMidway = 0, earlyMidway = 0;
  const Bytes reference = record(stream.size(), false, &lateMidway);
  ASSERT_GT(reference.size(), stream.size() / 2);
  for (const std::size_t chunk : {1u, 13u, 460u, 4096u}) {
    std::size_t flushesOnly = 0;
    EXPECT_EQ(record(chunk, true, &earlyMidway), reference) << "chunks of " << chunk;
    record(chunk, false, &flushesOnly);
    EXPECT_GT(earlyMidway, flushesOnly + 1000) << "chunks of " << chunk << ": nothing was written early";
  }
}

}  // namespace
}  // namespace velmont
