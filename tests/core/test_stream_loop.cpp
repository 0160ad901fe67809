// The stream loop's life: connecting, the pause after a header, the stop at each point, and what
// the finished recording holds.
#include <gtest/gtest.h>

#include "LoopTestUtil.h"

namespace velmont::testing {
namespace {

const Bytes P12 = Payload(12);

// One acquisition on a real working directory, driven by hand.
class LoopRun {
 public:
  explicit LoopRun(bool saveStream = true, int screenSeconds = 8) {
    s.WorkDir = dir.path();
    s.ScreenSeconds = screenSeconds;
    view.PresetChecked(Control::SaveStreamCheckBox, saveStream);
    InitStart(s, view);
    LoadConfig(s);
    loop.Connect2Vorn();
    view.SetObserver([this](const ViewEvent& e) { events.push_back(ToString(e)); });
  }
  void Feed(const Bytes& b) { loop.Feed(b.data(), b.size()); }
  void Stop() {
    s.StopRequested = true;
    loop.Finish();
  }
  Bytes Header() const { return Bytes(s.HeaderBytes.begin(), s.HeaderBytes.begin() + s.HeaderLength); }
  std::vector<std::string> FileNames() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  Bytes OnlyFile() const {
    const auto names = FileNames();
    return names.size() == 1 ? ReadAll(dir.path() / names[0]) : Bytes{};
  }

  TempDir dir;
  AcquisitionState s;
  NullCanvas canvas;
  ControlModel view{canvas};
  StreamLoop loop{s, view};
  std::vector<std::string> events;
};

Bytes Placeholder() {
  return Hex("A0") + Ascii(GpsPlaceholderText) + Hex("B0 00 00");
}

TEST(StreamLoop, ConnectShowsWaitingAndThenConnected) {
  TempDir dir;
  AcquisitionState s;
  s.WorkDir = dir.path();
  s.StopRequested = true;  // left from an earlier STOP: connecting clears it
  NullCanvas canvas;
  ControlModel view(canvas);
  std::vector<std::string> events;
  view.SetObserver([&](const ViewEvent& e) { events.push_back(ToString(e)); });
  StreamLoop loop(s, view);
  loop.Connect2Vorn();
  EXPECT_FALSE(s.StopRequested);
  EXPECT_TRUE(loop.WaitingForDevice());
  const Bytes noise = Hex("01 02 7F");
  loop.Feed(noise.data(), noise.size());
  EXPECT_TRUE(loop.WaitingForDevice());
  const Bytes marker = Hex("80");
  loop.Feed(marker.data(), marker.size());
  EXPECT_EQ(loop.CurrentStep(), StreamLoop::Step::PassTop);
  EXPECT_TRUE(s.MarkerPending);
  EXPECT_EQ(events, Strings({ViewEvent::MakeColour(Control::StatusBar, clSilver),
                             ViewEvent::MakeText(Control::StatusBar, "  waiting for VORN... "),
                             ViewEvent::MakeColour(Control::StatusBar, clYellow),
                             ViewEvent::MakeText(Control::StatusBar, "  Connected to VORN ... ")}));
}

TEST(StreamLoop, StopWhileWaitingForTheDeviceLeavesAnEmptyStreamdat) {
  LoopRun run;
  run.Feed(Hex("01 02 03"));
  run.Stop();
  EXPECT_TRUE(run.loop.Ended());
  EXPECT_EQ(run.FileNames(), std::vector<std::string>{"streamdat.bin"});
  EXPECT_TRUE(run.OnlyFile().empty());
  EXPECT_TRUE(run.events.empty());
  EXPECT_FALSE(run.s.RecordingFile.IsOpen());
}

TEST(StreamLoop, UncreatableRecordingTurnsTheBoxRed) {
  TempDir dir;
  AcquisitionState s;
  s.WorkDir = dir.path() / "missing";  // streamdat.bin cannot be created there
  s.SaveStream = true;
  NullCanvas canvas;
  ControlModel view(canvas);
  view.PresetChecked(Control::SaveStreamCheckBox, true);
  std::vector<std::string> events;
  view.SetObserver([&](const ViewEvent& e) { events.push_back(ToString(e)); });
  StreamLoop loop(s, view);
  loop.Connect2Vorn();
  EXPECT_FALSE(s.SaveStream);
  EXPECT_FALSE(view.Checked(Control::SaveStreamCheckBox));
  EXPECT_TRUE(ContainsInOrder(events, Strings({ViewEvent::MakeChecked(Control::SaveStreamCheckBox, false),
                                               ViewEvent::MakeColour(Control::SaveStreamCheckBox, clRed)})));
}

TEST(StreamLoop, BytesWaitDuringThePauseAfterAHeader) {
  LoopRun run;
  run.Feed(Hex("F0") + Ascii("DEV_NO=042;") + Hex("80") + P12);
  EXPECT_EQ(run.loop.PauseRequestedMs(), 1000);
  EXPECT_EQ(run.loop.InputCount(), 12u);  // the pushed-back marker is held, its payload waits
  run.Feed(Hex("80") + P12);
  EXPECT_EQ(run.loop.InputCount(), 25u);
  EXPECT_EQ(run.s.GoodBlockCount, 0);
  run.loop.Resume();
  EXPECT_EQ(run.loop.PauseRequestedMs(), 0);
  EXPECT_EQ(run.s.GoodBlockCount, 1);
  EXPECT_EQ(run.loop.InputCount(), 0u);
  EXPECT_EQ(run.view.Text(Control::DevNoLabel), "042");
}

TEST(StreamLoop, StopDuringThePauseTakesNoMoreBytes) {
  LoopRun run;
  run.Feed(Hex("F0") + Ascii("DEV_NO=042;") + Hex("80") + P12 + Hex("80") + P12);
  ASSERT_EQ(run.loop.PauseRequestedMs(), 1000);
  run.Stop();
  EXPECT_TRUE(run.loop.Ended());
  EXPECT_EQ(run.loop.PauseRequestedMs(), 0);
  EXPECT_EQ(run.s.GoodBlockCount, 0);
  // Nothing was recorded after the header: the file holds the header block and the end marker.
  EXPECT_EQ(run.OnlyFile(), Hex("F0") + run.Header() + Hex("EF"));
}

TEST(StreamLoop, HeaderCutByStopKeepsThePreviousRecordWhole) {
  LoopRun run;
  run.Feed(Hex("F0") + Ascii("HALD_V=V1.0;DEV_NO=001;") + Hex("80"));
  run.loop.Resume();
  run.Feed(P12 + Hex("80") + P12 + Hex("F0") + Ascii("HALD_V=V9.9;DEV_"));
  EXPECT_EQ(run.loop.CurrentStep(), StreamLoop::Step::HeaderChars);
  run.Stop();
  EXPECT_EQ(run.Header(), Ascii("HALD_V=V1.0;DEV_NO=001;"));
  EXPECT_EQ(run.s.DeviceNumber, "001");
  // The file: the whole earlier header, the two blocks before the cut header, the end marker.
  EXPECT_EQ(run.OnlyFile(),
            Hex("F0") + Ascii("HALD_V=V1.0;DEV_NO=001;") + Hex("80") + P12 + Hex("80") + P12 + Hex("EF"));
}

// A flush inside DecodeDataBlock (every block of a one-second screen) must not write the marker that
// ended the block: each byte reaches the file once, at every chunk size.
TEST(StreamLoop, MarkerEndingABlockIsNotFlushedTwice) {
  const Bytes stream = Hex("80") + P12 + Hex("9F") + P12 + Hex("80") + P12 + Hex("80");
  Bytes first;
  for (std::size_t chunk = 1; chunk <= stream.size(); ++chunk) {
    LoopRun run(true, 1);
    for (std::size_t at = 0; at < stream.size(); at += chunk)
      run.loop.Feed(stream.data() + at, std::min(chunk, stream.size() - at));
    run.Stop();
    const Bytes file = run.OnlyFile();
    EXPECT_EQ(file, Hex("F0") + run.Header() + Placeholder() + Hex("80") + P12 + Hex("9F") + P12 + Hex("80") +
                        P12 + Hex("EF"))
        << "chunk " << chunk;
    if (chunk == 1) first = file;
    EXPECT_EQ(file, first) << "chunk " << chunk;
  }
}

// Once the file has had a write, the bytes before a device header reach it, and the new header
// block goes in front of what follows.
TEST(StreamLoop, HeaderDuringRecordingKeepsTheBytesBeforeIt) {
  LoopRun run(true, 1);
  const Bytes settingsHeader = run.Header();
  run.Feed(Hex("80") + P12 + Hex("80") + P12 + Hex("F0") + Ascii("DEV_NO=777;") + Hex("80"));
  run.loop.Resume();
  run.Feed(P12 + Hex("80"));
  run.Stop();
  EXPECT_EQ(run.OnlyFile(), Hex("F0") + settingsHeader + Placeholder() + Hex("80") + P12 + Hex("80") + P12 +
                                Hex("F0") + Ascii("DEV_NO=777;") + Placeholder() + Hex("80") + P12 +
                                Hex("EF"));
}

TEST(StreamLoop, StopRequestedBeforeFeedIsSeenAtTheFirstWait) {
  LoopRun run;
  run.Feed(Hex("80") + P12);
  run.s.StopRequested = true;
  run.Feed(Hex("80") + P12 + Hex("80"));
  EXPECT_TRUE(run.loop.Ended());
  EXPECT_EQ(run.s.GoodBlockCount, 0);  // the block was cut by the stop before its marker came
  run.Feed(Hex("80"));                 // bytes after the end are not read
  EXPECT_EQ(run.s.GoodBlockCount, 0);
}

TEST(StreamLoop, NoFeedBeforeConnectProcessesNothing) {
  AcquisitionState s;
  NullCanvas canvas;
  ControlModel view(canvas);
  StreamLoop loop(s, view);
  const Bytes b = Hex("80") + P12 + Hex("80");
  loop.Feed(b.data(), b.size());
  EXPECT_EQ(loop.CurrentStep(), StreamLoop::Step::Idle);
  EXPECT_EQ(s.GoodBlockCount, 0);
  loop.Finish();
  EXPECT_TRUE(loop.Ended());
}

TEST(StreamLoop, ManyBlocksInOneFeedAndAfterAQueuedTail) {
  // A long stream in uneven pieces: the queue in front of the loop never loses or repeats a byte.
  Bytes stream;
  for (int i = 0; i < 5000; ++i) {
    stream.push_back(i % 100 == 0 ? SecondMarker : DataMarker);
    Append(stream, Payload(12, i % 50 + 1));
  }
  LoopRun run(false);
  std::size_t at = 0, piece = 1;
  while (at < stream.size()) {
    const std::size_t n = std::min(piece, stream.size() - at);
    run.loop.Feed(stream.data() + at, n);
    at += n;
    piece = piece * 7 % 1013 + 1;
  }
  EXPECT_EQ(run.s.GoodBlockCount, 4999);
  EXPECT_EQ(run.s.BlockErrorCount, 0);
}

}  // namespace
}  // namespace velmont::testing

namespace velmont::testing {
namespace {

TEST(StreamLoop, DeviceHeaderOutOfRangeIsLimitedAndSaidSo) {
  LoopRun run;
  run.Feed(Hex("F0") + Ascii("CH_NUM=9;") + Hex("80"));
  run.loop.Resume();
  EXPECT_EQ(run.s.ChannelCount, 6);
  EXPECT_EQ(run.s.BlockPayloadLength, 24);
  // The header status first, then the note that the value was limited.
  const auto header = std::find(run.events.begin(), run.events.end(),
                                ToString(ViewEvent::MakeText(Control::StatusBar, " VORN Header received ")));
  ASSERT_NE(header, run.events.end());
  ASSERT_NE(header + 1, run.events.end());
  EXPECT_EQ((header + 1)->rfind("StatusBar.text=", 0), 0u) << *(header + 1);
  run.Feed(Payload(24) + Hex("80"));
  EXPECT_EQ(run.s.GoodBlockCount, 1);
}

// Random streams of every block kind, fed whole and in random pieces, give the same writes and
// the same files.
TEST(StreamLoop, RandomStreamsAreSplitInvariant) {
  std::mt19937 random(20240716);
  const std::uint8_t markers[] = {0x80, 0x9F, 0xA0, 0xB0, 0xE0, 0xEF, 0xF0, 0xF8, 0x81, 0xFF};
  for (int round = 0; round < 40; ++round) {
    Bytes stream;
    const int length = 50 + static_cast<int>(random() % 400);
    while (static_cast<int>(stream.size()) < length) {
      if (random() % 8 == 0) {
        stream.push_back(markers[random() % std::size(markers)]);
      } else if (random() % 16 == 0) {
        stream.push_back(0x0D);
      } else {
        stream.push_back(static_cast<std::uint8_t>(random() % 0x80));
      }
    }
    LoopSetup setup;
    setup.saveStream = round % 2 == 0;
    setup.screenSeconds = round % 3 == 0 ? 1 : 8;
    const LoopOutcome whole = RunLoop(stream, 0, setup);
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{1 + random() % 90}}) {
      const LoopOutcome split = RunLoop(stream, chunk, setup);
      ASSERT_EQ(split.events, whole.events) << "round " << round << " chunk " << chunk;
      ASSERT_EQ(split.files, whole.files) << "round " << round << " chunk " << chunk;
      ASSERT_EQ(split.streamBuffer, whole.streamBuffer) << "round " << round << " chunk " << chunk;
    }
  }
}

}  // namespace
}  // namespace velmont::testing
