// One whole screen of a simulated stream (sine plus Gaussian noise per channel) through the screen
// set-up, the one-second plot and the two checks: the labels must state the stream's own
// statistics, to the rounding of their texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <string>

#include "Checks.h"
#include "Plot.h"
#include "PlotTestView.h"

namespace velmont {
namespace {

struct Channel {
  double offset, amplitude, hertz, noiseSigma;
};

constexpr Channel kChannels[] = {{100000, 20000, 1.7, 300}, {-250000, 5000, 3.1, 100}, {42, 0, 1, 50}};
constexpr double kPi = 3.14159265358979323846;

TEST(ScreenOfAStream, LabelsStateTheStreamsDynamicRangeAndPeakToPeak) {
  AcquisitionState s;
  s.ChannelCount = 3;
  s.SampleRate = 100;
  s.ScreenSeconds = 8;
  s.Gain = 16;
  testing::StartScreens(s);
  testing::RecordingCanvas canvas;
  testing::PlotTestView view(canvas);

  std::mt19937 random(20240716);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::map<int, std::vector<std::int32_t>> stream;  // by channel number
  const auto source = [&](int c, std::int64_t t) {
    const Channel& ch = kChannels[c - 1];
    const double value = ch.offset +
                         ch.amplitude * std::sin(2 * kPi * ch.hertz * static_cast<double>(t) / 100.0) +
                         ch.noiseSigma * gauss(random);
    stream[c].push_back(static_cast<std::int32_t>(std::lround(value)));
    return stream[c].back();
  };
  std::int64_t instant = 0;
  for (int second = 0; second < 8; ++second) testing::FeedSecond(s, view, source, instant);
  ASSERT_TRUE(s.NewScreen);

  for (int c = 1; c <= 3; ++c) {
    const auto& v = stream[c];
    ASSERT_EQ(v.size(), 800u);
    // The stream's own statistics.
    const double firstSecond = std::accumulate(v.begin(), v.begin() + 100, 0.0);
    const double offset = std::nearbyint(firstSecond / 100);
    double squares = 0;
    std::int32_t lo = v[0], hi = v[0];
    for (auto x : v) {
      squares += (x - offset) * (x - offset);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    const double sigma = std::sqrt(squares / 799);
    const double dB = 20 * std::log10(16777216.0 / sigma);
    const double microvoltsPp = (hi - lo) * 2.4414e-7 / 16 * 1e6;

    // What the labels say.
    double bits = 0, labelDb = 0;
    ASSERT_EQ(std::sscanf(view.Text(NoiseLabel(c)).c_str(), "%lf bits | %lf dB", &bits, &labelDb), 2)
        << view.Text(NoiseLabel(c));
    EXPECT_NEAR(labelDb, dB, 0.005 + 1e-9) << c;
    EXPECT_NEAR(bits, dB / 6.02, 0.005 + 1e-9) << c;
    double pp = 0;
    char unit[8] = {};
    ASSERT_EQ(std::sscanf(view.Text(VoltLabel(c)).c_str(), "%lf %7s", &pp, unit), 2);
    const double scale = std::string(unit) == "mV" ? 1000 : (std::string(unit) == "V" ? 1e6 : 1);
    EXPECT_NEAR(pp * scale, microvoltsPp,
                0.5 *
                        (pp >= 100  ? 0.01
                         : pp >= 10 ? 0.001
                                    : 0.0001) *
                        scale +
                    1e-9)
        << view.Text(VoltLabel(c));
    EXPECT_EQ(s.ChannelOffset[c], static_cast<std::int32_t>(offset));

    // And the stream is what it was made to be: sigma^2 = A^2 / 2 + noise^2, pp a little over 2A.
    const Channel& ch = kChannels[c - 1];
    const double expectedSigma = std::sqrt(ch.amplitude * ch.amplitude / 2 + ch.noiseSigma * ch.noiseSigma);
    EXPECT_NEAR(sigma, expectedSigma, 0.05 * expectedSigma) << c;
    EXPECT_GT(hi - lo, 2 * ch.amplitude);
    EXPECT_LT(hi - lo, 2 * ch.amplitude + 10 * ch.noiseSigma);
  }
  // Every instant was drawn: one segment per instant and channel.
  int segments = 0;
  bool black = false;
  for (const auto& call : canvas.calls) {
    if (call.rfind("pen ", 0) == 0) black = call == "pen black";
    segments += black && call.rfind("line ", 0) == 0;
  }
  EXPECT_EQ(segments, 2400);
}

}  // namespace
}  // namespace velmont
