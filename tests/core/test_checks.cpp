#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <locale>
#include <random>
#include <string>

#include "Checks.h"
#include "PlotTestView.h"

namespace velmont {
namespace {

using testing::PlotTestView;
using testing::RecordingCanvas;

TEST(FormatFixed, HalfAwayFromZeroDotAndRightAligned) {
  const struct {
    double value;
    int decimals, width;
    const char* text;
  } cases[] = {
      {20.0, 2, 6, " 20.00"},         {0.125, 2, 6, "  0.13"},  // an exact half goes away from zero
      {-0.125, 2, 6, " -0.13"},       {2.5, 0, 3, "  3"},
      {1.005, 2, 6, "  1.00"},       // 1.00499999999999989... is below the half
      {9.9999744, 4, 6, "10.0000"},  // the field is not cut
      {999.99744, 2, 6, "1000.00"},   {-18.828, 2, 6, "-18.83"},
      {0.0, 2, 6, "  0.00"},          {-0.0001, 2, 6, "  0.00"},  // no "-0.00"
      {123456.789, 1, 4, "123456.8"}, {0.00012345, 6, 9, " 0.000123"},
      {84.4943, 2, 7, "  84.49"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals, c.width), c.text) << c.value;
}

// A decimal comma for the C++ streams of the program, as a window library may set it.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(FormatFixed, DotWhateverTheStreamLocale) {
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  EXPECT_EQ(FormatFixed(-18.828, 2, 6), "-18.83");
  EXPECT_EQ(FormatFixed(1000.0, 2, 6), "1000.00");
  std::locale::global(saved);
}

TEST(FormatFixed, DotWhateverTheCLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(FormatFixed(1.5, 2, 6), "  1.50");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// Runs `body` on a thread whose whole stack holds the digit '7' beforehand, as digits left behind
// by earlier calls would.
void OnStackFullOfDigits(void* (*body)(void*)) {
  constexpr std::size_t size = 1 << 20;
  void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(stack, MAP_FAILED);
  std::memset(stack, '7', size);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack, size);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, body, nullptr), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  munmap(stack, size);
}

const double DigitValues[] = {5419.69, 900.28, 54.2, 0.125, 1e-5};
std::string DigitTexts[std::size(DigitValues)];

// Found by fuzzing (the noise label of one run read "900.28 bits |5419690021093254020000...0.00 dB",
// hundreds of digits, where the same bytes fed in chunks gave " 9.00 bits |  54.20 dB"): the
// exponent was read with atoi from the characters std::to_chars wrote, which it does not terminate,
// so digits left on the stack behind them were read as more exponent.
TEST(FormatFixed, ExponentNotReadPastTheConvertedCharacters) {
  OnStackFullOfDigits([](void*) -> void* {
    for (std::size_t i = 0; i < std::size(DigitValues); ++i)
      DigitTexts[i] = FormatFixed(DigitValues[i], 2, 7);
    return nullptr;
  });
  const char* expected[] = {"5419.69", " 900.28", "  54.20", "   0.13", "   0.00"};
  for (std::size_t i = 0; i < std::size(DigitValues); ++i)
    EXPECT_EQ(DigitTexts[i], expected[i]) << DigitValues[i];
}

TEST(ScaleToVoltUnit, UnitChosenOnTheUnroundedValue) {
  EXPECT_EQ(ScaleToVoltUnit(1.0).second, " V");
  EXPECT_EQ(ScaleToVoltUnit(-2.5).second, " V");
  EXPECT_EQ(ScaleToVoltUnit(0.9999).second, " mV");
  EXPECT_DOUBLE_EQ(ScaleToVoltUnit(0.9999).first, 999.9);
  EXPECT_EQ(ScaleToVoltUnit(0.001).second, " mV");
  EXPECT_EQ(ScaleToVoltUnit(0.00099999744).second, " uV");
  EXPECT_EQ(ScaleToVoltUnit(1e-9).second, " uV");  // below a microvolt: a fraction of uV
  EXPECT_EQ(ScaleToVoltUnit(0.0).second, " uV");
}

struct ChecksFixture : ::testing::Test {
  AcquisitionState s;
  RecordingCanvas canvas;
  PlotTestView view{canvas};

  // One channel, one screen of `values` (SampleRate = count, one second).
  void Screen(const std::vector<std::int32_t>& values, int channels = 1) {
    s.ChannelCount = channels;
    s.ScreenSeconds = 1;
    s.SampleRate = static_cast<int>(values.size()) / channels;
    for (std::size_t k = 0; k < values.size(); ++k) s.SampleBuffer[k] = values[k];
    s.SampleWritePos = static_cast<int>(values.size());
  }
};

// n - 1 values at +-sigma and one at the offset: the scatter about the offset is exactly sigma.
std::vector<std::int32_t> ScatterOf(int sigma, int offset) {
  std::vector<std::int32_t> v{offset};
  for (int k = 0; k < 24; ++k) v.push_back(offset + (k % 2 ? sigma : -sigma));
  return v;
}

TEST_F(ChecksFixture, DynamicRangeLabels) {
  const struct {
    int sigma;
    const char* label;
  } cases[] = {
      {16, " 20.00 bits | 120.41 dB"},
      {1, " 24.00 bits | 144.49 dB"},
      {1000, " 14.04 bits |  84.49 dB"},
      {40000, "  8.71 bits |  52.45 dB"},
  };
  for (const auto& c : cases) {
    Screen(ScatterOf(c.sigma, 123456));
    s.ChannelOffset[1] = 123456;
    NoiseCheck(s, view);
    EXPECT_EQ(view.Text(NoiseLabel(1)), c.label) << c.sigma;
  }
}

TEST_F(ChecksFixture, ScatterIsTakenAboutTheScreensOffsetNotItsMean) {
  Screen(std::vector<std::int32_t>(25, 1016));  // flat, but 16 above the offset of an earlier screen
  s.ChannelOffset[1] = 1000;
  NoiseCheck(s, view);
  // sqrt(25 x 256 / 24) = 16.33
  EXPECT_EQ(view.Text(NoiseLabel(1)), " 19.97 bits | 120.23 dB");
}

TEST_F(ChecksFixture, FlatChannelKeepsItsNoiseLabel) {
  Screen(std::vector<std::int32_t>(25, 7));
  s.ChannelOffset[1] = 7;
  view.texts[NoiseLabel(1)] = "before";
  NoiseCheck(s, view);
  EXPECT_EQ(view.Text(NoiseLabel(1)), "before");
  SignalCheck(s, view);
  EXPECT_EQ(view.Text(VoltLabel(1)), "0.0000 uV");
}

TEST_F(ChecksFixture, OffsetLabels) {
  const struct {
    int offset, gain;
    const char* label;
  } cases[] = {
      {-1234, 16, "-18.83 uV"},
      {120000, 16, "  1.83 mV"},
      {5000000, 1, "  1.22 V"},
      {0, 16, "  0.00 uV"},
  };
  for (const auto& c : cases) {
    Screen(ScatterOf(10, c.offset));
    s.ChannelOffset[1] = c.offset;
    s.Gain = c.gain;
    NoiseCheck(s, view);
    EXPECT_EQ(view.Text(OffsetLabel(1)), c.label) << c.offset;
  }
}

TEST_F(ChecksFixture, OffsetLabelsStayWithoutRstOffset) {
  Screen(ScatterOf(10, 500));
  s.ChannelOffset[1] = 500;
  s.ResetOffset = false;
  s.FirstScreen = false;
  NoiseCheck(s, view);
  EXPECT_EQ(view.Text(OffsetLabel(1)), "");
  EXPECT_NE(view.Text(NoiseLabel(1)), "");
  s.FirstScreen = true;
  NoiseCheck(s, view);
  EXPECT_EQ(view.Text(OffsetLabel(1)), "  7.63 uV");  // 500 counts at gain 16
}

TEST_F(ChecksFixture, PeakToPeakLabels) {
  const struct {
    int pp, gain;
    const char* label;
  } cases[] = {
      {16777214, 1, "4.0960 V"}, {300000, 16, "4.5776 mV"}, {1000, 16, "15.259 uV"},
      {100, 16, "1.5259 uV"},    {12, 16, "0.1831 uV"},     {40960, 1, "10.0000 mV"},
      {4096, 1, "1000.00 uV"},   {409600, 1, "100.000 mV"}, {0, 1, "0.0000 uV"},
  };
  for (const auto& c : cases) {
    // The extremes sit in the middle of the screen, the first value between them.
    std::vector<std::int32_t> v(25, -8388607 + c.pp / 2);
    v[7] = -8388607;
    v[19] = -8388607 + c.pp;
    Screen(v);
    s.Gain = c.gain;
    SignalCheck(s, view);
    EXPECT_EQ(view.Text(VoltLabel(1)), c.label) << c.pp;
  }
}

TEST_F(ChecksFixture, ChannelsAreInterleavedAndLabelsBeyondTheCountStayUntouched) {
  // Three channels of 4 instants: pp 3, 30, 300 counts at gain 1.
  Screen({0, 0, 0, 1, 10, 100, 3, 30, 300, 2, 20, 200}, 3);
  s.Gain = 1;
  SignalCheck(s, view);
  EXPECT_EQ(view.Text(VoltLabel(1)), "0.7324 uV");
  EXPECT_EQ(view.Text(VoltLabel(2)), "7.3242 uV");
  EXPECT_EQ(view.Text(VoltLabel(3)), "73.242 uV");
  EXPECT_EQ(view.texts.count(VoltLabel(4)), 0u);
  NoiseCheck(s, view);
  EXPECT_EQ(view.texts.count(NoiseLabel(4)), 0u);
  EXPECT_EQ(view.texts.count(OffsetLabel(4)), 0u);
}

TEST_F(ChecksFixture, OneInstantScreenNeitherDividesByZeroNorInventsNoise) {
  Screen({4711});
  s.ChannelOffset[1] = 4700;
  view.texts[NoiseLabel(1)] = "before";
  NoiseCheck(s, view);
  SignalCheck(s, view);
  EXPECT_EQ(view.Text(NoiseLabel(1)), "before");
  EXPECT_EQ(view.Text(VoltLabel(1)), "0.0000 uV");
  EXPECT_EQ(view.Text(OffsetLabel(1)), " 71.72 uV");
}

TEST_F(ChecksFixture, AScreenClosedEarlyIsCheckedOverWhatItReceived) {
  // 4 seconds per screen after a zoom step, but only 1 second was written; the rest of the buffer
  // holds a spike from an earlier screen.
  Screen(ScatterOf(10, 0));
  s.ScreenSeconds = 4;
  s.SampleBuffer[30] = 1000000;
  s.Gain = 1;
  SignalCheck(s, view);
  EXPECT_EQ(view.Text(VoltLabel(1)), "4.8828 uV");  // 20 counts
}

}  // namespace
}  // namespace velmont

namespace velmont {
namespace {

// The noise label as the sums of squares in extended precision give it, one addition after the
// other: the labels must stay these to the last digit.
std::string ExtendedPrecisionNoiseLabel(const std::vector<std::int32_t>& values, int channels, int channel,
                                        std::int32_t offset) {
  const std::int64_t n = static_cast<std::int64_t>(values.size()) / channels;
  long double sumOfSquares = 0.0L;
  for (std::int64_t t = 0; t < n; ++t) {
    const long double deviation = static_cast<double>(
        std::int64_t{values[static_cast<std::size_t>(t * channels + channel - 1)]} - offset);
    sumOfSquares += deviation * deviation;
  }
  const long double sigma = std::sqrt(sumOfSquares / (n - 1));
  const double dB = static_cast<double>(20.0L * std::log10(FullRangeCounts / sigma));
  return FormatFixed(dB / DbPerBit, 2, 6) + " bits |" + FormatFixed(dB, 2, 7) + " dB";
}

// Random screens from quiet to full scale, with offsets that put the deviations up to 2^24 so that
// the squares of a whole buffer no longer fit 64 bits.
TEST_F(ChecksFixture, NoiseLabelsAreThoseOfTheExtendedPrecisionSums) {
  const struct {
    int channels, instants;
    std::int32_t low, high, offset;
  } cases[] = {
      {6, 12800, -8388608, 8388607, 0},
      {1, 76800, -8388608, 8388607, 8388607},
      {1, 76800, -8388608, -8388000, 8388607},
      {3, 25600, 1000, 1100, 1050},
      {2, 38400, -50, 50, -3},
      {5, 2, -8388608, 8388607, -8388608},
  };
  std::mt19937 random(15);
  for (const auto& c : cases) {
    std::uniform_int_distribution<std::int32_t> sample(c.low, c.high);
    std::vector<std::int32_t> values(static_cast<std::size_t>(c.channels * c.instants));
    for (auto& v : values) v = sample(random);
    Screen(values, c.channels);
    for (int i = 1; i <= c.channels; ++i) s.ChannelOffset[i] = c.offset + i;
    NoiseCheck(s, view);
    for (int i = 1; i <= c.channels; ++i)
      EXPECT_EQ(view.Text(NoiseLabel(i)), ExtendedPrecisionNoiseLabel(values, c.channels, i, c.offset + i))
          << c.channels << " channels, " << c.instants << " instants, channel " << i;
  }
}

}  // namespace
}  // namespace velmont
