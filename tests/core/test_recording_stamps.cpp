// Whole recordings through the stream loop, byte for byte: where the start and end stamps, the
// start GPS block and the final name come from in each of the ways a recording can begin.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "Acquisition.h"
#include "Config.h"
#include "ControlModel.h"
#include "Header.h"
#include "LoopTestUtil.h"
#include "StreamLoop.h"

namespace velmont {
namespace {

using testing::Ascii;
using testing::Bytes;
using testing::FeedInChunks;
using testing::Hex;
using testing::Payload;
using testing::operator+;

const std::string Example(GpsPlaceholderText);

// n data blocks of 3 channels, payload bytes never markers.
Bytes DataBlocks(int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out = out + Bytes{DataMarker} + Payload(12, i % 100 + 1);
  return out;
}
Bytes GpsBlock(const std::string& text) {
  return Bytes{GpsMarker} + Ascii(text);
}
Bytes EndOfRecording(const std::string& time, const std::string& date) {
  return Bytes{EndStampMarker} + Ascii("E_TIME=" + time + ";E_DATE=" + date + ";D_VOLT=0;E_VOLT=0;DUMMY") +
         Bytes{EndMarker};
}
std::string Stamped(std::string header, const std::string& time, const std::string& date) {
  header.replace(header.find("S_TIME=") + 7, 8, time);
  header.replace(header.find("S_DATE=") + 7, 8, date);
  return header;
}
std::string SettingsHeader() {
  AcquisitionState s;  // the start-up settings of the runs below
  BuildHeaderFromSettings(s);
  return s.HeaderText;
}

// The window's state across acquisitions, "Save Stream" checked: 3 channels at 100 samples per
// second. Each Record is one START at the given PC time, the input fed, then STOP; the recording
// goes to a directory of its own.
struct Session {
  AcquisitionState s;
  NullCanvas canvas;
  ControlModel view{canvas};

  explicit Session(int screenSeconds) {
    s.ScreenSeconds = screenSeconds;
    view.PresetChecked(Control::SaveStreamCheckBox, true);
  }

  // chunk: bytes per Feed (0: all at once), as the port may deliver them. Gives the recording's name
  // and bytes.
  std::pair<std::string, Bytes> Record(const Bytes& input, std::size_t chunk = 0) {
    testing::TempDir dir;
    s.WorkDir = dir.path();
    InitStart(s, view);
    LoadConfig(s);
    s.TimeParts = {2024, 12, 1, 9, 5, 7, 0};
    StreamLoop loop(s, view);
    loop.Connect2Vorn();
    FeedInChunks(loop, input, chunk);
    s.StopRequested = true;
    loop.Finish();
    std::pair<std::string, Bytes> recording;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      recording = {entry.path().filename().string(), testing::ReadAll(entry.path())};
    return recording;
  }
};

// One acquisition.
struct Recording {
  Session session;
  AcquisitionState& s = session.s;
  std::string name;
  Bytes file;

  Recording(const Bytes& input, int screenSeconds, std::size_t chunk = 0) : session(screenSeconds) {
    std::tie(name, file) = session.Record(input, chunk);
  }
};

// A recording that begins before its first GPS block (one-second screens: the first data block
// already writes the header and the placeholder). 250 data blocks come before the first GPS block:
// the start block is that GPS time less 2 s and follows (50 + 1) x 13 = 663 stream bytes; it carries
// the 26th time-shift block after it. The shift blocks count 1, 2, ... in their low byte.
struct BeganBeforeGps {
  Bytes stream;
  Bytes expected;

  explicit BeganBeforeGps(std::uint8_t shiftHigh) : stream(DataBlocks(250) + GpsBlock(Example)) {
    for (int i = 1; i <= 30; ++i)
      stream = stream + Bytes{ShiftMarker, shiftHigh, static_cast<std::uint8_t>(i)} + DataBlocks(1);
    const Bytes start =
        Bytes{GpsMarker} +
        Ascii(">RPV00013+5200000+0130000000000012;*7F<>RTM2359585101011201115107100000;*60<") +
        Bytes{ShiftMarker, shiftHigh, 26};
    expected = Bytes{HeaderMarker} + Ascii(Stamped(SettingsHeader(), "23:59:58", "11/11/10")) +
               Bytes(stream.begin(), stream.begin() + 663) + start +
               Bytes(stream.begin() + 663, stream.end()) + EndOfRecording("00:00:00", "11/11/11");
  }
};

TEST(WholeRecording, NoGpsNoHeaderStampsThePcTime) {
  const Bytes stream = DataBlocks(250);
  Recording r(stream, 8);
  EXPECT_EQ(r.name, "12010905.000");
  // Stopped before the last second of the first screen: no placeholder; no GPS: no end stamp.
  EXPECT_EQ(r.file, Bytes{HeaderMarker} + Ascii(Stamped(SettingsHeader(), "09:05:07", "24/12/01")) + stream +
                        Bytes{EndMarker});
}

TEST(WholeRecording, GpsBeforeTheFirstWriteGivesTheStartTimeWithoutPatch) {
  const Bytes stream = GpsBlock(Example) + DataBlocks(250);
  Recording r(stream, 8);
  EXPECT_EQ(r.name, "11110000.000");
  // The end stamp: the last GPS time plus the whole seconds of data after it (2 s).
  EXPECT_EQ(r.file, Bytes{HeaderMarker} + Ascii(Stamped(SettingsHeader(), "00:00:00", "11/11/11")) + stream +
                        EndOfRecording("00:00:02", "11/11/11"));
}

TEST(WholeRecording, RecordingBeganBeforeTheFirstGpsBlock) {
  const BeganBeforeGps case0(0x00);
  for (std::size_t chunk : {0u, 1u, 13u, 77u}) {
    Recording r(case0.stream, 1, chunk);
    EXPECT_EQ(r.name, "11102359.000") << chunk;
    EXPECT_EQ(r.file.size(), case0.expected.size()) << chunk;
    EXPECT_EQ(r.file, case0.expected) << chunk;
  }
}

// A second START counts the time-shift blocks afresh: its start block again carries the 26th shift
// block after its own first GPS block, not the first one (the count of the first acquisition had
// already passed 25).
TEST(WholeRecording, SecondAcquisitionTakesTheTwentySixthShiftBlockAgain) {
  Session session(1);
  const BeganBeforeGps first(0x00), second(0x01);
  EXPECT_EQ(session.Record(first.stream).second, first.expected);
  const auto [name, file] = session.Record(second.stream);
  EXPECT_EQ(name, "11102359.000");
  EXPECT_EQ(file, second.expected);
}

TEST(WholeRecording, DeviceHeaderThenGpsKeepsTheDevicesStampAndNamesTheFile) {
  const std::string header =
      "HALD_V=V1.5;DEV_NO=4321;E_NAME=N/A;P_AMPL=32;CH_NUM=3;S_RATE=100;D_FILT=31;S_TIME=01:02:03;"
      "S_DATE=20/01/02;DAT_NO=000";
  const std::string gps = testing::GpsChars("123456", "09");
  const Bytes stream = GpsBlock(gps) + DataBlocks(250);
  Recording r(Bytes{HeaderMarker} + Ascii(header) + stream, 8);
  EXPECT_EQ(r.name, "11111234.4321");
  EXPECT_EQ(r.s.Gain, 32);
  EXPECT_EQ(r.file, Bytes{HeaderMarker} + Ascii(header) + stream + EndOfRecording("12:34:58", "11/11/11"));
}

}  // namespace
}  // namespace velmont
