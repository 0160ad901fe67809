// The simulator's stream through the whole engine (stream loop, data block decoding with and
// without the high-pass filter, screen set-up, plot and checks): the result labels of the first
// screen state the statistics of what the device sent, to the rounding of their texts, and the
// recording keeps the raw bytes whatever the filter does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "Acquisition.h"
#include "ControlModel.h"
#include "HighPass.h"
#include "LoopTestUtil.h"
#include "RecordTestUtil.h"
#include "SimTestUtil.h"
#include "StreamLoop.h"

namespace velmont {
namespace {

class FixedClock : public Clock {
 public:
  TimeParts Now() override { return {2024, 3, 1, 12, 0, 0, 0}; }
};

struct ScreenRun {
  AcquisitionState s;
  NullCanvas canvas;
  ControlModel view{canvas};
  testing::TempDir dir;

  ScreenRun(const std::vector<std::uint8_t>& stream, bool highPass, bool record) {
    s.WorkDir = dir.path();
    InitParams(s, view);
    view.PresetText(Control::PortComboBox, "sim");
    view.PresetText(Control::BaudComboBox, "460800");
    for (Control c : {Control::SaveErrorCheckBox, Control::SaveShiftCheckBox, Control::LoadExtCheckBox})
      view.PresetChecked(c, false);
    view.PresetChecked(Control::SaveStreamCheckBox, record);
    view.PresetChecked(Control::FilterCheckBox, highPass);
    if (highPass) FilterCheckBoxClick(s, view, true);
    FixedClock clock;
    StartAcquisition(s, view, clock);
    StreamLoop loop(s, view);
    loop.Connect2Vorn();
    velmont::testing::FeedInChunks(loop, stream, 97);
    s.StopRequested = true;
    loop.Finish();
  }
};

struct Statistics {
  double dB = 0, microvoltsPp = 0;
  std::int32_t offset = 0;
};

// The first screen's statistics from the values themselves: offset from the first second, scatter
// about it over the screen, peak to peak.
Statistics Of(const std::vector<std::int32_t>& v, int rate, int gain) {
  Statistics st;
  const double first = std::accumulate(v.begin(), v.begin() + rate, 0.0);
  st.offset = static_cast<std::int32_t>(std::nearbyint(first / rate));
  double squares = 0;
  for (auto x : v) squares += (static_cast<double>(x) - st.offset) * (static_cast<double>(x) - st.offset);
  st.dB = 20 * std::log10(16777216.0 / std::sqrt(squares / static_cast<double>(v.size() - 1)));
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  st.microvoltsPp = (static_cast<double>(*hi) - *lo) * 2.4414e-7 / gain * 1e6;
  return st;
}

void ExpectLabelsState(const ControlModel& view, int channel, const Statistics& st) {
  double bits = 0, dB = 0;
  ASSERT_EQ(std::sscanf(view.Text(NoiseLabel(channel)).c_str(), "%lf bits | %lf dB", &bits, &dB), 2)
      << "'" << view.Text(NoiseLabel(channel)) << "'";
  EXPECT_NEAR(dB, st.dB, 0.005 + 1e-9) << channel;
  EXPECT_NEAR(bits, st.dB / 6.02, 0.005 + 1e-9) << channel;
  double pp = 0;
  char unit[8] = {};
  ASSERT_EQ(std::sscanf(view.Text(VoltLabel(channel)).c_str(), "%lf %7s", &pp, unit), 2);
  const double scale = std::string(unit) == "mV" ? 1e3 : (std::string(unit) == "V" ? 1e6 : 1);
  const double halfLastDigit = 0.5 * (pp >= 100 ? 0.01 : pp >= 10 ? 0.001 : 0.0001);
  EXPECT_NEAR(pp * scale, st.microvoltsPp, halfLastDigit * scale + 1e-9) << view.Text(VoltLabel(channel));
}

sim::SimConfig ScreenConfig() {
  sim::SimConfig c = testing::SmallConfig(3, 100, 9);  // 8 s per screen; second 9 ends the last instant
  c.gain = 16;
  c.signals[0] = {150000, 1.5, 40000, 400};
  c.signals[1] = {-80000, 4.0, 2000, 30};
  c.signals[2] = {5000, 1.0, 0, 800};
  return c;
}

std::vector<std::int32_t> SentValues(const std::vector<sim::SecondTruth>& truth, int channel, int instants) {
  std::vector<std::int32_t> v;
  for (const auto& second : truth)
    for (const auto& in : second.instants)
      if (static_cast<int>(v.size()) < instants)
        v.push_back(in.values[static_cast<std::size_t>(channel - 1)]);
  return v;
}

TEST(PlotThroughLoop, FirstScreenLabelsStateTheSentSignal) {
  const sim::SimConfig config = ScreenConfig();
  const auto g = testing::Generate(config);
  std::vector<std::uint8_t> stream = g.preamble;
  stream.insert(stream.end(), g.bytes.begin(), g.bytes.end());
  ScreenRun run(stream, false, false);
  for (int c = 1; c <= 3; ++c) {
    const auto values = SentValues(g.truth, c, 800);
    const Statistics st = Of(values, 100, 16);
    ExpectLabelsState(run.view, c, st);
    // And the signal is the one configured: sigma^2 = A^2 / 2 + noise^2, pp a little over 2A.
    const auto& sig = config.signals[static_cast<std::size_t>(c - 1)];
    const double sigma = 16777216.0 / std::pow(10.0, st.dB / 20);
    const double expected = std::sqrt(sig.amplitude * sig.amplitude / 2 + sig.noiseSigma * sig.noiseSigma);
    EXPECT_NEAR(sigma, expected, 0.05 * expected) << c;
    const double ppCounts = st.microvoltsPp / (2.4414e-7 / 16 * 1e6);
    EXPECT_GT(ppCounts, 2 * sig.amplitude) << c;
    EXPECT_LT(ppCounts, 2 * sig.amplitude + 10 * sig.noiseSigma) << c;
  }
}

TEST(PlotThroughLoop, HighPassLabelsStateTheFilteredValuesAndTheRecordingKeepsTheRawOnes) {
  const sim::SimConfig config = ScreenConfig();
  const auto g = testing::Generate(config);
  std::vector<std::uint8_t> stream = g.preamble;
  stream.insert(stream.end(), g.bytes.begin(), g.bytes.end());
  ScreenRun run(stream, true, true);
  EXPECT_EQ(run.s.HighPassShift, 5);
  EXPECT_FALSE(run.s.ResetOffset);
  for (int c = 1; c <= 3; ++c) {
    // The filter done by hand: y = x - a, a += y / 32 (integer division truncates toward zero).
    std::vector<std::int32_t> filtered;
    std::int32_t a = 0;
    for (std::int32_t x : SentValues(g.truth, c, 800)) {
      filtered.push_back(x - a);
      a += (x - a) / 32;
    }
    ExpectLabelsState(run.view, c, Of(filtered, 100, 16));
    EXPECT_EQ(run.view.Text(OffsetLabel(c)), "");  // "RST Offset" is off with the filter
  }

  // The recording: every data block as sent, raw.
  std::vector<std::uint8_t> file;
  for (const auto& entry : std::filesystem::directory_iterator(run.dir.path())) {
    const auto bytes = testing::ReadAll(entry.path());
    if (bytes.size() > file.size()) file = bytes;  // the recording, not a list
  }
  auto dataBlocks = [](const std::vector<std::uint8_t>& bytes) {
    std::vector<std::vector<std::uint8_t>> blocks;
    for (const auto& b : testing::SplitBlocks(bytes))
      if (b.marker == DataMarker || b.marker == SecondMarker) blocks.push_back(b.payload);
    return blocks;
  };
  const auto recorded = dataBlocks(file);
  const auto sent = dataBlocks(g.bytes);
  ASSERT_GE(recorded.size(), 800u);
  for (std::size_t k = 0; k < 800; ++k) ASSERT_EQ(recorded[k], sent[k]) << "data block " << k;
}

}  // namespace
}  // namespace velmont
