// START, STOP and the re-initialisation: what they write to the window, in order, and the state
// they leave.
#include <gtest/gtest.h>

#include "LoopTestUtil.h"
#include "PanelCaptions.h"

namespace velmont::testing {
namespace {

// This clock returns one fixed time, so StartWritesTheWindowInOrder can check the year and
// millisecond that StartAcquisition copies into TimeParts.
class FixedClock : public Clock {
 public:
  TimeParts Now() override { return {2024, 7, 16, 13, 5, 9, 250}; }
};

struct Window {
  NullCanvas canvas;
  ControlModel view{canvas};
  std::vector<std::string> events;
  Window() {
    // The observer is set in the constructor, so it records every later write as its ToString
    // text. The expected lists in the tests leave out the PresetChecked and PresetText calls,
    // which shows that presets are not reported as writes.
    view.SetObserver([this](const ViewEvent& e) { events.push_back(ToString(e)); });
  }
};

// InitStart resets the three error counters to "0" and clears the noise, volt and offset labels of
// all six channels. These writes do not depend on ChannelCount:
// InitStartTakesTheBoxesAndResetsTheCounters expects this same list with ChannelCount 5.
std::vector<ViewEvent> InitStartWrites() {
  std::vector<ViewEvent> w = {ViewEvent::MakeText(Control::BlockErrorLabel, "0"),
                              ViewEvent::MakeText(Control::SecErrorLabel, "0"),
                              ViewEvent::MakeText(Control::spsErrorLabel, "0")};
  for (int ch = 1; ch <= 6; ++ch) w.push_back(ViewEvent::MakeText(NoiseLabel(ch), ""));
  for (int ch = 1; ch <= 6; ++ch) w.push_back(ViewEvent::MakeText(VoltLabel(ch), ""));
  for (int ch = 1; ch <= 6; ++ch) w.push_back(ViewEvent::MakeText(OffsetLabel(ch), ""));
  return w;
}

// These are the writes StartAcquisition makes before it calls InitStart: the controls are disabled
// and the status bar is blanked.
std::vector<ViewEvent> StartWritesBeforeInitStart() {
  return {ViewEvent::MakeEnabled(Control::BaudComboBox, false),
          ViewEvent::MakeColour(Control::StartPanel, clBtnFace),
          ViewEvent::MakeEnabled(Control::StartPanel, false),
          ViewEvent::MakeColour(Control::StatusBar, clBtnFace),
          ViewEvent::MakeText(Control::StatusBar, ""),
          ViewEvent::MakeEnabled(Control::PortComboBox, false),
          ViewEvent::MakeEnabled(Control::TypeGroupBox, false),
          ViewEvent::MakeEnabled(Control::SrateGroupBox, false),
          ViewEvent::MakeEnabled(Control::GainGroupBox, false),
          ViewEvent::MakeEnabled(Control::SaveGroupBox, false),
          ViewEvent::MakeEnabled(Control::LoadGroupBox, false),
          ViewEvent::MakeEnabled(Control::AutoScaleCheckBox, false),
          ViewEvent::MakeText(Control::GPSLabel, ""),
          ViewEvent::MakeText(Control::ShiftValLabel, ""),
          ViewEvent::MakeColour(Control::LoadExtCheckBox, clBtnFace)};
}

// These are the last writes of a start: the start panel now carries the stop caption, turns yellow
// and is enabled again.
std::vector<ViewEvent> StartWritesAtTheEnd() {
  return {ViewEvent::MakeText(Control::StartPanel, std::string(StopCaption)),
          ViewEvent::MakeColour(Control::StartPanel, clYellow),
          ViewEvent::MakeEnabled(Control::StartPanel, true)};
}

// Then takes `a` by value and appends `b`, so nested calls build the expected sequence in order.
std::vector<ViewEvent> Then(std::vector<ViewEvent> a, const std::vector<ViewEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every field is first set to a value that differs from its start-up value, so each expectation
// proves that InitParams reset it. With PlotWidth 1200, NarrowWidthLimit comes out as 1190.
TEST(Acquisition, InitParamsGivesTheStartUpValues) {
  Window w;
  AcquisitionState s;
  s.ChannelCount = 6;
  s.ScreenSeconds = 2;
  s.StopRequested = true;
  s.PlotWidth = 1200;
  InitParams(s, w.view);
  EXPECT_EQ(s.ChannelCount, 3);
  EXPECT_EQ(s.Gain, 16);
  EXPECT_EQ(s.SampleRate, 100);
  EXPECT_EQ(s.ScreenSeconds, 8);
  EXPECT_FALSE(s.StopRequested);
  EXPECT_EQ(s.NarrowWidthLimit, 1190);
  EXPECT_EQ(w.view.Hint(Control::FilterCheckBox), " 1st Order High Pass @ 0.5 Hz");
  EXPECT_TRUE(w.events.empty());  // a hint is not a write of the acquisition
}

// The return value is the pause StartAcquisition asks for, and 0 means none. Because
// LoadExtCheckBox is unchecked, the header comes from the window's settings, which sets
// NoDeviceHeader and the default device number and firmware texts.
TEST(Acquisition, StartWritesTheWindowInOrder) {
  TempDir dir;
  Window w;
  AcquisitionState s;
  s.WorkDir = dir.path();
  FixedClock clock;
  EXPECT_EQ(StartAcquisition(s, w.view, clock), 0);
  EXPECT_EQ(w.events,
            Strings(Then(Then(StartWritesBeforeInitStart(), InitStartWrites()), StartWritesAtTheEnd())));
  EXPECT_EQ(s.TimeParts.Year, 2024);
  EXPECT_EQ(s.TimeParts.Millisecond, 250);
  EXPECT_TRUE(s.NoDeviceHeader);
  EXPECT_EQ(s.DeviceNumber, "000");
  EXPECT_EQ(s.FirmwareVersion, "n/a");
  EXPECT_GT(s.HeaderLength, 0);  // built from the window's settings
  // SetFormParams is not called for a header from the settings: the labels keep their texts.
  EXPECT_EQ(w.view.Text(Control::VersionLabel), "");
}

// LoadExtCheckBox is checked, but the fresh temporary directory has no config.txt. The box is
// unchecked and turns red, the status bar reports the missing file, and the start asks for a 2000
// pause. These writes fall between the InitStart writes and the final ones.
TEST(Acquisition, MissingConfigFileTurnsTheBoxRedAndAsksForAPause) {
  TempDir dir;
  Window w;
  w.view.PresetChecked(Control::LoadExtCheckBox, true);
  AcquisitionState s;
  s.WorkDir = dir.path();
  FixedClock clock;
  EXPECT_EQ(StartAcquisition(s, w.view, clock), 2000);
  EXPECT_TRUE(s.ExtHeaderRequested);
  EXPECT_FALSE(s.ExtHeaderLoaded);
  EXPECT_FALSE(w.view.Checked(Control::LoadExtCheckBox));
  const std::vector<ViewEvent> missed = {
      ViewEvent::MakeChecked(Control::LoadExtCheckBox, false),
      ViewEvent::MakeColour(Control::LoadExtCheckBox, clRed),
      ViewEvent::MakeColour(Control::StatusBar, clRed),
      ViewEvent::MakeText(Control::StatusBar, " Ext. Header File missed; Screen Params loaded ")};
  EXPECT_EQ(w.events, Strings(Then(Then(Then(StartWritesBeforeInitStart(), InitStartWrites()), missed),
                                   StartWritesAtTheEnd())));
}

// The file mixes a comment line starting with '*' and CRLF line ends. CH_NUM=6 gives
// BlockPayloadLength 24, which is 4 bytes for each of 6 channels. ContainsInOrder is used because
// other writes come between the checked ones.
TEST(Acquisition, ConfigFileValuesAreShown) {
  TempDir dir;
  WriteAll(dir.path() / "config.txt", "* a comment\r\nP_AMPL=64\r\nCH_NUM=6\r\nS_RATE=250\r\n");
  Window w;
  w.view.PresetChecked(Control::LoadExtCheckBox, true);
  AcquisitionState s;
  s.WorkDir = dir.path();
  FixedClock clock;
  EXPECT_EQ(StartAcquisition(s, w.view, clock), 0);
  EXPECT_TRUE(s.ExtHeaderLoaded);
  EXPECT_EQ(s.BlockPayloadLength, 24);
  EXPECT_EQ(w.view.Colour(Control::LoadExtCheckBox), clLime);
  EXPECT_EQ(w.view.Text(Control::ChanComboBox), "6");
  EXPECT_EQ(w.view.Text(Control::GainComboBox), "64");
  EXPECT_EQ(w.view.Text(Control::SrateComboBox), "250");
  EXPECT_EQ(w.view.Text(Control::DevNoLabel), "000");
  EXPECT_TRUE(ContainsInOrder(
      w.events,
      Strings(
          {ViewEvent::MakeColour(Control::LoadExtCheckBox, clLime),
           ViewEvent::MakeText(Control::DevNoLabel, "000"), ViewEvent::MakeText(Control::VersionLabel, "n/a"),
           ViewEvent::MakeText(Control::ChanComboBox, "6"), ViewEvent::MakeText(Control::GainComboBox, "64"),
           ViewEvent::MakeText(Control::SrateComboBox, "250"),
           ViewEvent::MakeText(Control::StartPanel, std::string(StopCaption))})));
}

// CH_NUM=9 is more channels than the state holds. The test checks only that the count is kept at
// six or fewer, that the payload stays 4 bytes per channel, and that the status bar shows some
// message.
TEST(Acquisition, ConfigValuesOutOfRangeAreLimitedAndSaidSo) {
  TempDir dir;
  WriteAll(dir.path() / "config.txt", "CH_NUM=9\r\n");
  Window w;
  w.view.PresetChecked(Control::LoadExtCheckBox, true);
  AcquisitionState s;
  s.WorkDir = dir.path();
  FixedClock clock;
  StartAcquisition(s, w.view, clock);
  EXPECT_LE(s.ChannelCount, 6);
  EXPECT_EQ(s.BlockPayloadLength, 4 * s.ChannelCount);
  EXPECT_NE(w.view.Text(Control::StatusBar), "");
}

// On a fresh state, StopAcquisition writes the idle look at once. LoadGroupBox is enabled last,
// not in the order in which a start disables the controls.
TEST(Acquisition, StopGivesTheIdleLookAtOnce) {
  Window w;
  AcquisitionState s;
  StopAcquisition(s, w.view);
  EXPECT_TRUE(s.StopRequested);
  EXPECT_EQ(w.events, Strings({ViewEvent::MakeEnabled(Control::BaudComboBox, true),
                               ViewEvent::MakeText(Control::StartPanel, std::string(StartCaption)),
                               ViewEvent::MakeColour(Control::StartPanel, clAqua),
                               ViewEvent::MakeColour(Control::StatusBar, clYellow),
                               ViewEvent::MakeText(Control::StatusBar, "  Check Port No."),
                               ViewEvent::MakeEnabled(Control::PortComboBox, true),
                               ViewEvent::MakeEnabled(Control::TypeGroupBox, true),
                               ViewEvent::MakeEnabled(Control::SrateGroupBox, true),
                               ViewEvent::MakeEnabled(Control::GainGroupBox, true),
                               ViewEvent::MakeEnabled(Control::SaveGroupBox, true),
                               ViewEvent::MakeEnabled(Control::AutoScaleCheckBox, true),
                               ViewEvent::MakeEnabled(Control::LoadGroupBox, true)}));
}

// The state is pre-filled with non-initial values. ChannelCount 5 gives a payload of 20,
// ScreenSeconds 2 survives, and SaveShiftList stays false because its box was never checked.
TEST(Acquisition, InitStartTakesTheBoxesAndResetsTheCounters) {
  Window w;
  w.view.PresetChecked(Control::SaveErrorCheckBox, true);
  w.view.PresetChecked(Control::SaveStreamCheckBox, true);
  w.view.PresetChecked(Control::OffsetCheckBox, false);
  w.view.PresetChecked(Control::AutoScaleCheckBox, true);
  w.view.PresetText(Control::BaudComboBox, "230400");
  AcquisitionState s;
  s.ChannelCount = 5;
  s.ScreenSeconds = 2;  // the zoom level survives
  s.BlockErrorCount = 7;
  s.GoodBlockCount = 9;
  s.StreamBufferLength = 40;
  s.MarkerPending = true;
  s.FirstScreen = false;
  s.ScreenSetUpSinceInit = true;
  s.HeaderWrittenSinceInit = true;
  // The size is set away from StreamBufferInitialSize so that the test can see InitStart resize
  // the buffer back.
  s.StreamBuffer.resize(900000);
  InitStart(s, w.view);
  EXPECT_EQ(s.BlockPayloadLength, 20);
  EXPECT_EQ(s.BaudRate, 230400);
  EXPECT_TRUE(s.SaveErrorList);
  EXPECT_FALSE(s.SaveShiftList);
  EXPECT_TRUE(s.SaveStream);
  EXPECT_FALSE(s.ResetOffset);
  EXPECT_TRUE(s.AutoScale);
  EXPECT_EQ(s.BlockErrorCount, 0);
  EXPECT_EQ(s.GoodBlockCount, 0);
  EXPECT_EQ(s.StreamBufferLength, 0);
  EXPECT_FALSE(s.MarkerPending);
  EXPECT_TRUE(s.FirstScreen);
  EXPECT_FALSE(s.ScreenSetUpSinceInit);
  EXPECT_FALSE(s.HeaderWrittenSinceInit);
  EXPECT_EQ(s.ScreenSeconds, 2);
  EXPECT_EQ(s.StreamBuffer.size(), static_cast<std::size_t>(StreamBufferInitialSize));
  EXPECT_EQ(w.events, Strings(InitStartWrites()));
}

// Only text that parses as a positive number replaces the rate. Words, empty text, negative
// numbers and zero all leave the earlier 460800 unchanged.
TEST(Acquisition, BaudTextThatIsNoNumberKeepsTheRate) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {{"115200", 115200}, {"fast", 460800}, {"", 460800}, {"-9600", 460800}, {"0", 460800}};
  for (const auto& c : cases) {
    Window w;
    w.view.PresetText(Control::BaudComboBox, c.text);
    AcquisitionState s;
    s.BaudRate = 460800;
    InitStart(s, w.view);
    EXPECT_EQ(s.BaudRate, c.expected) << c.text;
  }
}

TEST(Acquisition, SecondStartAfterStopResetsCountsAndLabels) {
  TempDir dir;
  Window w;
  AcquisitionState s;
  s.WorkDir = dir.path();
  FixedClock clock;
  StartAcquisition(s, w.view, clock);
  StreamLoop loop(s, w.view);
  loop.Connect2Vorn();
  // The first block has 11 payload bytes and the second has 12. After the feed the label shows one
  // block error.
  const Bytes stream = Hex("80") + Payload(11) + Hex("80") + Payload(12) + Hex("80 01");
  loop.Feed(stream.data(), stream.size());
  EXPECT_EQ(w.view.Text(Control::BlockErrorLabel), "1");
  StopAcquisition(s, w.view);
  loop.Finish();
  ASSERT_TRUE(loop.Ended());
  // ScreenSeconds is changed between the runs to show that the restart keeps the zoom level while
  // it resets the counts and labels.
  s.ScreenSeconds = 4;

  StartAcquisition(s, w.view, clock);
  EXPECT_EQ(w.view.Text(Control::BlockErrorLabel), "0");
  EXPECT_EQ(s.BlockErrorCount, 0);
  EXPECT_EQ(s.GoodBlockCount, 0);
  EXPECT_EQ(s.ScreenSeconds, 4);
  EXPECT_EQ(w.view.Text(Control::StartPanel), StopCaption);
}

}  // namespace
}  // namespace velmont::testing
