// The simulated stream through the monitor's own engine (stream loop, data block decoding, GPS and
// time-shift decoding, header parsing): it must decode into exactly what was generated.
#include <gtest/gtest.h>

#include <cstdio>

#include "Acquisition.h"
#include "AcquisitionState.h"
#include "CaseName.h"
#include "ControlModel.h"
#include "DeviceTexts.h"
#include "SimOptions.h"
#include "SimTestUtil.h"
#include "StreamLoop.h"

namespace velmont {
namespace {

class TestClock : public Clock {
 public:
  TimeParts Now() override { return {2024, 3, 1, 12, 0, 0, 0}; }
};

struct DecodedGps {
  std::int32_t secondCount;
  std::string hour, minute, second, day, month, year, leap, satellites;
};

struct DecodedInstant {
  std::vector<std::int32_t> values;
  bool mark;
};

// One acquisition as the monitor runs it (no files), fed the stream byte by byte; every decoded
// instant, GPS block and time-shift block is noted as the engine stores or shows it.
struct EngineRun {
  AcquisitionState s;
  NullCanvas canvas;
  ControlModel view{canvas};
  std::vector<DecodedInstant> instants;
  std::vector<DecodedGps> gps;
  std::vector<std::int32_t> shifts;

  explicit EngineRun(const std::vector<std::uint8_t>& stream) {
    InitParams(s, view);
    // The window's boxes differ from the device's header on purpose: the header must win.
    view.PresetText(Control::PortComboBox, "sim");
    view.PresetText(Control::BaudComboBox, "460800");
    view.PresetText(Control::ChanComboBox, "2");
    view.PresetText(Control::SrateComboBox, "50");
    view.PresetText(Control::GainComboBox, "1");
    for (Control c : {Control::SaveStreamCheckBox, Control::SaveErrorCheckBox, Control::SaveShiftCheckBox,
                      Control::LoadExtCheckBox, Control::FilterCheckBox})
      view.PresetChecked(c, false);
    TestClock clock;
    StartAcquisition(s, view, clock);
    view.SetObserver([this](const ViewEvent& e) {
      if (e.kind != ViewEvent::Kind::Text) return;
      if (e.control == Control::GPSLabel)
        gps.push_back({s.GpsSecondCount, s.GpsTime.Hour, s.GpsTime.Minute, s.GpsTime.Second, s.GpsTime.Day,
                       s.GpsTime.Month, s.GpsTime.Year, s.GpsLeapSeconds, s.GpsSatellites});
      if (e.control == Control::ShiftValLabel) shifts.push_back(s.ShiftTicks);
    });
    StreamLoop loop(s, view);
    loop.Connect2Vorn();
    for (std::uint8_t byte : stream) {
      const std::int32_t pos = s.SampleWritePos;
      const std::int32_t good = s.GoodBlockCount;
      loop.Feed(&byte, 1);
      while (loop.PauseRequestedMs() > 0) loop.Resume();
      if (s.GoodBlockCount == good + 1) {
        instants.push_back({std::vector<std::int32_t>(s.SampleBuffer.begin() + pos,
                                                      s.SampleBuffer.begin() + pos + s.ChannelCount),
                            s.SecondMarkFlags[static_cast<std::size_t>(pos)] == 1});
      }
    }
  }
};

std::string TwoDigits(int v) {
  char b[4];
  std::snprintf(b, sizeof b, "%02d", v % 100);
  return b;
}

struct RoundTripCase {
  const char* name;
  int channels, rate;
  int year, month, day, hour, minute, second, leap;
  const char* why;
};

class SimRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(SimRoundTrip, TheEngineDecodesExactlyWhatWasGenerated) {
  const RoundTripCase& p = GetParam();
  sim::SimConfig config = testing::SmallConfig(p.channels, p.rate, 3);
  config.startGpsSeconds = sim::GpsSecondsFromCivil(p.year, p.month, p.day, p.hour, p.minute, p.second);
  config.leapSeconds = p.leap;
  config.gain = 32;
  config.deviceNumber = "0815";
  const auto g = testing::Generate(config);
  std::vector<std::uint8_t> stream = g.preamble;
  stream.insert(stream.end(), g.bytes.begin(), g.bytes.end());

  EngineRun run(stream);
  const AcquisitionState& s = run.s;

  // The header block set the parameters; the boot window lists boot lines, then the header pairs.
  EXPECT_EQ(s.ChannelCount, p.channels);
  EXPECT_EQ(s.SampleRate, p.rate);
  EXPECT_EQ(s.Gain, 32);
  EXPECT_EQ(s.DeviceNumber, "0815");
  EXPECT_EQ(s.FirmwareVersion, config.firmwareVersion);
  const auto boot = sim::BootLines(config);
  ASSERT_EQ(run.view.MemoLines().size(), boot.size() + 25);
  for (std::size_t i = 0; i < boot.size(); ++i) EXPECT_EQ(run.view.MemoLines()[i], boot[i] + "\r");
  EXPECT_EQ(run.view.MemoLines()[boot.size()], "HALD_V=" + config.firmwareVersion);

  // Every instant but the last (no marker has ended it yet), with its values and its second mark.
  std::vector<DecodedInstant> expected;
  for (const auto& second : g.truth)
    for (const auto& i : second.instants)
      expected.push_back(
          {std::vector<std::int32_t>(i.values.begin(), i.values.begin() + p.channels), i.secondMark});
  expected.pop_back();
  ASSERT_EQ(run.instants.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(run.instants[i].values, expected[i].values) << "instant " << i;
    EXPECT_EQ(run.instants[i].mark, expected[i].mark) << "instant " << i;
  }

  // GPS times: seconds of the day, and UTC = GPS - leap seconds, computed here independently.
  ASSERT_EQ(run.gps.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const std::int64_t gpsSeconds = config.startGpsSeconds + k;
    const sim::CivilTime utc = sim::CivilFromGpsSeconds(gpsSeconds - p.leap);
    const DecodedGps& d = run.gps[static_cast<std::size_t>(k)];
    EXPECT_EQ(d.secondCount, gpsSeconds % 86400) << k;
    EXPECT_EQ(d.hour + d.minute + d.second,
              TwoDigits(utc.hour) + TwoDigits(utc.minute) + TwoDigits(utc.second));
    EXPECT_EQ(d.day + d.month + d.year, TwoDigits(utc.day) + TwoDigits(utc.month) + TwoDigits(utc.year));
    EXPECT_EQ(d.leap, TwoDigits(p.leap));
    EXPECT_EQ(d.satellites, g.truth[static_cast<std::size_t>(k)].gpsText.substr(63, 2));
  }
  std::vector<std::int32_t> shifts;
  for (const auto& second : g.truth) shifts.push_back(second.shiftTicks);
  EXPECT_EQ(run.shifts, shifts);

  EXPECT_EQ(s.BlockErrorCount, 0);
  EXPECT_EQ(s.SpsErrorCount, 0);
  // The first second mark follows the header with no data block before it; the monitor's seconds
  // check counts that one.
  EXPECT_EQ(s.SecErrorCount, 1);
}

INSTANTIATE_TEST_SUITE_P(Channels, SimRoundTrip,
                         ::testing::Values(RoundTripCase{"OneChannel", 1, 100, 2024, 3, 1, 12, 0, 0, 18,
                                                         "one channel"},
                                           RoundTripCase{"MidnightAndNewYear", 3, 250, 2024, 1, 1, 0, 0, 16,
                                                         18, "UTC crosses midnight and the new year"},
                                           RoundTripCase{"SixChannels", 6, 1000, 2011, 11, 11, 0, 0, 15, 15,
                                                         "six channels, the example's time"}),
                         testing::CaseName());

TEST(SimRoundTripFaults, TheEngineCountsTheFaultsThatWereSent) {
  sim::SimCommand command;
  ASSERT_EQ(
      sim::ParseSimCommand({"--out", "-", "--channels", "2", "--rate", "10", "--seconds", "4", "--start",
                            "2024-03-01 12:00:00", "--faults", "short@1,drop@2,badtag@2,garbage@3"},
                           command),
      "");
  const auto g = testing::Generate(command.config);
  std::vector<std::uint8_t> stream = g.preamble;
  stream.insert(stream.end(), g.bytes.begin(), g.bytes.end());
  EngineRun run(stream);
  EXPECT_EQ(run.s.BlockErrorCount, 1);  // the short block; garbage begins with a marker and is skipped
  EXPECT_EQ(run.s.SpsErrorCount, 1);    // second 2 has 9 blocks (one dropped)
  EXPECT_EQ(run.gps.size(), 3u);        // the block with the bad tag is not decoded
  EXPECT_TRUE(run.s.GpsBlockError == false);
  EXPECT_EQ(run.instants.size(), 4u * 10 - 2 - 1);  // less the short, the dropped and the last
}

}  // namespace
}  // namespace velmont
