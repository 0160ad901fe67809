// The recording as the stream loop makes it: each byte reaches the file exactly once (the marker
// that ends a data block is not written by the flush inside it), a device header block in the
// middle of the stream starts a new first write, and the end rewrites that header where it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Acquisition.h"
#include "Constants.h"
#include "ControlModel.h"
#include "RecordTestUtil.h"
#include "StreamLoop.h"

namespace velmont {
namespace {

using testing::Append;
using testing::Bytes;
using testing::BytesOf;
using testing::ReadAll;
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

}  // namespace
}  // namespace velmont
