/*
 * Tests the plot engine by feeding whole seconds of synthetic samples through FeedSecond and
 * reading back the drawing calls that RecordingCanvas logs as text, such as "pen black", "move
 * x,y", "line x,y" and "fill ...". TracePoints and Count turn that log into trace end points and
 * call counts, so each test checks columns, rows and marks in the drawing alongside the
 * AcquisitionState fields. In the fixture tests, SetUpScreen sets channels, rate and screen length
 * and calls StartScreens before any Feed. Each Feed passes the fixture's instant counter along
 * with the sample source. Zoom, amplitude steps, buffer fitting and FormResize are also tested on
 * a bare AcquisitionState.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Plot.h"
#include "PlotTestView.h"

namespace velmont {
namespace {

using testing::FeedSecond;
using testing::PlotTestView;
using testing::RecordingCanvas;
using testing::StartScreens;

struct Point {
  int x, y;
  friend bool operator==(Point, Point) = default;
};

// The points of every "line" call that follows a "pen black" (the trace segments), in order.
std::vector<Point> TracePoints(const std::vector<std::string>& calls) {
  // The pen colour carries over from call to call. Any "pen " call sets black, true only for "pen
  // black", so lines drawn in lime, red, blue or maroon are skipped. "move" calls never match the
  // "line %d,%d" pattern, so only segment end points are collected, and only when both coordinates
  // parse.
  std::vector<Point> points;
  bool black = false;
  for (const auto& call : calls) {
    // rfind with position 0 is a prefix test.
    if (call.rfind("pen ", 0) == 0) black = call == "pen black";
    Point p{};
    if (black && std::sscanf(call.c_str(), "line %d,%d", &p.x, &p.y) == 2) points.push_back(p);
  }
  return points;
}

int Count(const std::vector<std::string>& calls, const std::string& call) {
  int n = 0;
  // Only whole-string matches count; the bool adds 0 or 1.
  for (const auto& c : calls) n += c == call;
  return n;
}

struct PlotFixture : ::testing::Test {
  AcquisitionState s;
  RecordingCanvas canvas;
  PlotTestView view{canvas};
  std::int64_t instant = 0;

  void SetUpScreen(int channels, int rate, int seconds) {
    s.ChannelCount = channels;
    s.SampleRate = rate;
    s.ScreenSeconds = seconds;
    StartScreens(s);
  }
  void Feed(const testing::SampleSource& source, std::vector<int> marked = {}) {
    FeedSecond(s, view, source, instant, std::move(marked));
  }
};

// Returns 0 for every channel and instant.
const testing::SampleSource kFlat = [](int, std::int64_t) { return 0; };

// With 800 samples over 990 columns, instant n lands on column trunc(n x 990 / 800). For example,
// 5 x 1.2375 = 6.19 gives 6, which is why column 5 is skipped.
TEST_F(PlotFixture, InstantsLandOnTheColumnsOfTheTruncatedReciprocal) {
  SetUpScreen(1, 100, 8);
  s.PlotWidth = 990;
  Feed(kFlat);
  EXPECT_EQ(s.ScreenSampleCount, 800);
  EXPECT_DOUBLE_EQ(s.SamplesPerPixel, 800.0 / 990.0);
  const auto points = TracePoints(canvas.calls);
  // One second at 100 Hz on one channel gives 100 trace segments.
  ASSERT_EQ(points.size(), 100u);
  const int expected[] = {1, 2, 3, 4, 6, 7, 8, 9, 11, 12};
  for (std::size_t n = 1; n <= 10; ++n) EXPECT_EQ(points[n - 1].x, expected[n - 1]) << "instant " << n;
  for (int second = 1; second < 8; ++second) Feed(kFlat);
  // Instant 800 lands one pixel right of the image.
  EXPECT_EQ(TracePoints(canvas.calls).back().x, 990);
}

TEST_F(PlotFixture, SlowShortScreenSpreadsAnInstantOverFiveColumnsAtMost) {
  SetUpScreen(1, 25, 1);
  s.PlotWidth = 990;
  Feed(kFlat);
  EXPECT_DOUBLE_EQ(s.SamplesPerPixel, 0.2);
  const auto points = TracePoints(canvas.calls);
  ASSERT_EQ(points.size(), 25u);
  int n = 1;
  for (const auto& p : points) {
    EXPECT_EQ(p.x, 5 * n - 1) << "instant " << n;
    ++n;
  }
}

// A height of 542 with 3 channels gives BandHalfHeight trunc(542 / 6) = 90, and baselines at 90,
// 270 and 450 (odd multiples of 90). The scale divisor 89 is one row less than the half band.
// Channel 1 alternates around 0, so its offset is 0.
TEST_F(PlotFixture, BandsBaselinesAndAutoScaleFromTheFirstSecond) {
  SetUpScreen(3, 100, 8);
  s.PlotHeight = 542;
  // Channel 1 deviates by 8900 at one instant, channel 2 is flat, channel 3 sits at 1000 with +-10.
  Feed([](int c, std::int64_t t) {
    if (c == 1) return t % 2 ? 8900 : -8900;
    if (c == 2) return 77;
    return 1000 + (t % 2 ? 10 : -10);
  });
  EXPECT_EQ(s.BandHalfHeight, 90);
  EXPECT_EQ(s.BaselineY[1], 90);
  EXPECT_EQ(s.BaselineY[2], 270);
  EXPECT_EQ(s.BaselineY[3], 450);
  EXPECT_EQ(s.ChannelOffset[1], 0);
  EXPECT_EQ(s.MaxDeviation[1], 8900);
  EXPECT_EQ(s.AmplitudeScale[1], 100);  // 8900 / 89
  EXPECT_EQ(s.ChannelOffset[2], 77);
  EXPECT_EQ(s.MaxDeviation[2], 50);
  EXPECT_EQ(s.AmplitudeScale[2], 1);  // 50 / 89 truncates to 0, raised to 1
  EXPECT_EQ(s.ChannelOffset[3], 1000);
  // The zero lines span the width, end point one past the last column.
  EXPECT_EQ(Count(canvas.calls, "line 990,90"), 1);
  EXPECT_EQ(Count(canvas.calls, "line 990,450"), 1);
}

// At 4 Hz the first second holds 2, 2, 3, 3, so its mean is 2.5.
TEST_F(PlotFixture, OffsetsRoundHalfToEven) {
  SetUpScreen(1, 4, 8);
  // Means 2.5 and 3.5 round to 2 and 4.
  Feed([](int, std::int64_t t) { return t < 2 ? 2 : 3; });
  EXPECT_EQ(s.ChannelOffset[1], 2);
  // Restarting the screens and rewinding the write position makes the next second's samples (3, 3,
  // 4, 4, mean 3.5) set the offset again.
  StartScreens(s);
  s.SampleWritePos = 0;
  Feed([](int, std::int64_t t) { return t % 4 < 2 ? 3 : 4; });
  EXPECT_EQ(s.ChannelOffset[1], 4);
}

// At height 100 with one channel the baseline is row 50. With scale 1 and offset 0, the value 10
// is drawn at row 50 - 10 = 40. Values past the band are clamped to rows 0 and 99.
TEST_F(PlotFixture, PointsOutsideTheBandLandOnTheEdgeRows) {
  SetUpScreen(1, 4, 8);
  s.PlotHeight = 100;
  s.AmplitudeScale[1] = 1;
  // These flags mark the screen as already set up, so the preset scale, offset and LastPlotY
  // survive the Feed.
  s.FirstScreen = false;
  s.ScreenSetUpSinceInit = true;  // keep the scale of 1
  s.ResetOffset = false;
  s.ChannelOffset[1] = 0;
  s.LastPlotY[1] = 50;
  Feed([](int, std::int64_t t) {
    const int v[] = {10, 1000000, -1000000, -49};
    return v[t];
  });
  EXPECT_EQ(s.BaselineY[1], 50);
  const auto points = TracePoints(canvas.calls);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[0].y, 40);
  EXPECT_EQ(points[1].y, 0);   // above the top row
  EXPECT_EQ(points[2].y, 99);  // below the bottom row
  EXPECT_EQ(points[3].y, 99);  // 50 + 49
}

// At height 400 with two channels the baselines are 100 and 300. Four instants per channel make
// points[0] channel 1's first point and points[4] channel 2's first point, with channel 1 drawn
// first.
TEST_F(PlotFixture, WithoutAutoScaleEveryChannelUsesChannelOnesScale) {
  SetUpScreen(2, 4, 8);
  s.PlotHeight = 400;
  s.AutoScale = false;
  s.FirstScreen = false;
  s.ScreenSetUpSinceInit = true;
  s.ResetOffset = false;
  s.AmplitudeScale = {0, 10, 1, 1, 1, 1, 1};
  s.LastPlotY = {0, 100, 300, 0, 0, 0, 0};
  Feed([](int, std::int64_t) { return 50; });
  auto points = TracePoints(canvas.calls);
  ASSERT_EQ(points.size(), 8u);
  EXPECT_EQ(points[0].y, 95);
  EXPECT_EQ(points[4].y, 295);  // 50 / 10, not 50 / 1
  // With auto scale back on, channel 2 uses its own scale of 1, so its point is at 300 - 50 = 250.
  s.AutoScale = true;
  canvas.calls.clear();
  Feed([](int, std::int64_t) { return 50; });
  points = TracePoints(canvas.calls);
  EXPECT_EQ(points[4].y, 250);
}

// A height of 542 with one channel puts the baseline at 271.
TEST_F(PlotFixture, TheStartPointUsesTheChannelsOwnScaleAndRoundsHalfToEven) {
  SetUpScreen(1, 2, 8);
  s.PlotHeight = 542;
  s.AutoScale = false;
  // Offset (250 + 0) / 2 = 125; first value 250: 125 / scale 50 (MaxDeviation 125 / 270 -> 1) ...
  Feed([](int, std::int64_t t) { return t == 0 ? 250 : 0; });
  EXPECT_EQ(s.ChannelOffset[1], 125);
  EXPECT_EQ(s.AmplitudeScale[1], 1);
  EXPECT_EQ(Count(canvas.calls, "move 0,146"), 1);  // 271 - 125
}

// At height 200 the half band is 100 and the divisor is 99. The swing of ±300 around 1000 gives
// offset 1000 and scale trunc(300 / 99) = 3. The preset scale of 7 is replaced.
TEST_F(PlotFixture, FirstSetUpAfterStartMeasuresEvenWhenFirstScreenIsClear) {
  SetUpScreen(1, 10, 1);
  s.PlotHeight = 200;
  s.FirstScreen = false;  // a one-second screen clears it while its only second is gathered
  s.AmplitudeScale[1] = 7;
  Feed([](int, std::int64_t t) { return 1000 + (t % 2 ? 300 : -300); });
  EXPECT_EQ(s.ChannelOffset[1], 1000);
  EXPECT_EQ(s.AmplitudeScale[1], 3);  // 300 / 99
  // The next set-up, with "RST Offset" off, keeps everything.
  s.ResetOffset = false;
  s.LastPlotY[1] = 42;
  canvas.calls.clear();
  Feed([](int, std::int64_t) { return 5000; });
  EXPECT_EQ(s.ChannelOffset[1], 1000);
  EXPECT_EQ(s.AmplitudeScale[1], 3);
  EXPECT_EQ(Count(canvas.calls, "move 0,42"), 1);
}

// Each Feed fills a whole one-second screen, so the second Feed is a new set-up. With the default
// ResetOffset it measures the offset 7000, while the scale and MaxDeviation of the first screen
// stay.
TEST_F(PlotFixture, ResetOffsetRemeasuresTheOffsetButKeepsTheScale) {
  SetUpScreen(1, 10, 1);
  s.PlotHeight = 200;
  Feed([](int, std::int64_t t) { return t % 2 ? 300 : -300; });
  ASSERT_EQ(s.AmplitudeScale[1], 3);
  Feed([](int, std::int64_t) { return 7000; });
  EXPECT_EQ(s.ChannelOffset[1], 7000);
  EXPECT_EQ(s.AmplitudeScale[1], 3);
  EXPECT_EQ(s.MaxDeviation[1], 300);
}

// Marked index 9 is instant 10, which lands on column trunc(10 x 1.2375) = 12. The mark spans rows
// 1 to 541, inside the frame of a 542-row plot.
TEST_F(PlotFixture, SecondMarkIsOneFullHeightLimeLineUnderTheTraces) {
  SetUpScreen(3, 100, 8);
  s.PlotWidth = 990;
  s.PlotHeight = 542;
  Feed(kFlat, {9});  // instant 10 of the screen, x = 12
  EXPECT_EQ(Count(canvas.calls, "move 12,1"), 1);
  EXPECT_EQ(Count(canvas.calls, "line 12,541"), 1);
  // Lime before it, black after it, drawn while channel 1 is drawn (before channel 2's start).
  std::size_t at = 0;
  while (canvas.calls[at] != "move 12,1") ++at;
  EXPECT_EQ(canvas.calls[at - 1], "pen lime");
  EXPECT_EQ(canvas.calls[at + 2], "pen black");
  // After the mark the pen returns to black, and channel 1's trace goes on from its baseline at
  // row 90.
  EXPECT_EQ(canvas.calls[at + 3], "move 12,90");
}

// At 100 Hz, 100000 microseconds is 10 instants. The second ends at column trunc(100 x 1.2375) =
// 123, and the mark falls round(12.375) = 12 columns later.
TEST_F(PlotFixture, TimeShiftMarkColourAndPosition) {
  SetUpScreen(1, 100, 8);
  s.PlotWidth = 990;
  s.PlotHeight = 542;
  s.ShiftMicroseconds = 100000;  // 10 instants after the end of the second
  s.TimeShiftReceived = true;
  Feed(kFlat);
  EXPECT_EQ(s.LastPlotX, 123);
  EXPECT_EQ(view.colours.at(Control::GPSLabel), clLime);
  EXPECT_EQ(Count(canvas.calls, "pen blue"), 2);    // frame and mark
  EXPECT_EQ(Count(canvas.calls, "move 135,1"), 1);  // round(10 x 1.2375) + 123
  EXPECT_FALSE(s.TimeShiftReceived);
  EXPECT_EQ(view.Text(Control::SatLabel), "");

  // The second Feed ends at column trunc(200 x 1.2375) = 247. A shift of -2 instants gives
  // round(-2.475) = -2, so the mark is at 245, drawn in red with a red GPS label.
  canvas.calls.clear();
  s.ShiftMicroseconds = -20000;  // -2 instants: round(-2.475) = -2
  Feed(kFlat);
  EXPECT_EQ(s.LastPlotX, 247);
  EXPECT_EQ(view.colours.at(Control::GPSLabel), clRed);
  EXPECT_EQ(view.Text(Control::SatLabel), "00");
  EXPECT_EQ(Count(canvas.calls, "pen red"), 1);
  EXPECT_EQ(Count(canvas.calls, "move 245,1"), 1);
  EXPECT_EQ(Count(canvas.calls, "line 245,541"), 1);
}

// A 64-second screen at 25 Hz gets a red shift mark at each tenth second and a maroon mark at
// seconds 0 and 60.
TEST_F(PlotFixture, LongScreensMarkEveryTenthSecondAndEveryMinute) {
  SetUpScreen(1, 25, 64);
  s.PlotHeight = 100;
  std::vector<int> shiftMarks, minuteMarks;
  for (int second = 0; second < 64; ++second) {
    canvas.calls.clear();
    Feed(kFlat);
    if (Count(canvas.calls, "pen red") > 0) shiftMarks.push_back(second);
    if (Count(canvas.calls, "pen maroon") > 0) minuteMarks.push_back(second);
  }
  EXPECT_EQ(shiftMarks, (std::vector<int>{0, 10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(minuteMarks, (std::vector<int>{0, 60}));
}

TEST_F(PlotFixture, ScreensOf600SecondsHaveNoTimeShiftMark) {
  SetUpScreen(1, 25, 600);
  Feed(kFlat);
  EXPECT_EQ(view.colours.count(Control::GPSLabel), 0u);
  EXPECT_EQ(Count(canvas.calls, "pen red"), 0);
  EXPECT_EQ(Count(canvas.calls, "pen maroon"), 1);  // second 0 is a multiple of 60
}

// Two channels at 10 Hz write 20 samples per second. The second Feed completes the two-second
// screen, so the positions are reset and the volt and noise labels are filled.
TEST_F(PlotFixture, EndOfScreenRunsTheChecksAndStartsTheBufferOver) {
  SetUpScreen(2, 10, 2);
  Feed([](int, std::int64_t t) { return static_cast<int>(t); });
  EXPECT_EQ(s.SampleWritePos, 20);
  EXPECT_TRUE(view.Text(VoltLabel(1)).empty());
  Feed([](int, std::int64_t t) { return static_cast<int>(t); });
  EXPECT_EQ(s.ScreenSecond, 0);
  EXPECT_EQ(s.SampleWritePos, 0);
  EXPECT_TRUE(s.NewScreen);
  EXPECT_FALSE(view.Text(VoltLabel(2)).empty());
  EXPECT_FALSE(view.Text(NoiseLabel(1)).empty());
  EXPECT_EQ(view.windowRepaints, 2);
  // The next second opens a new screen at x = 0 after an erase.
  canvas.calls.clear();
  Feed(kFlat);
  EXPECT_EQ(canvas.calls[0], "fill 10,10 red");
  EXPECT_EQ(canvas.calls[1], "fill 10,10 lime");
  EXPECT_EQ(Count(canvas.calls, "move 0,0"), 1);
}

// Two seconds into an eight-second screen, zooming in halves the length to 4 and sets ScreenSecond
// to 4. The next Feed therefore only closes the screen, drawing no trace.
TEST_F(PlotFixture, ZoomClosesTheScreenWithoutDrawingItsSecond) {
  SetUpScreen(1, 10, 8);
  Feed(kFlat);
  Feed(kFlat);
  ZoomInPanelClick(s);
  EXPECT_EQ(s.ScreenSeconds, 4);
  EXPECT_EQ(s.ScreenSecond, 4);
  EXPECT_TRUE(s.NewScreen);
  canvas.calls.clear();
  Feed(kFlat);
  EXPECT_TRUE(TracePoints(canvas.calls).empty());
  EXPECT_EQ(Count(canvas.calls, "move 0,0"), 1);  // erased and framed
  EXPECT_EQ(s.ScreenSecond, 0);
  EXPECT_FALSE(view.Text(VoltLabel(1)).empty());
  canvas.calls.clear();
  Feed(kFlat);
  EXPECT_EQ(TracePoints(canvas.calls).size(), 10u);
  // 40 samples over 990 columns is below the 0.2 floor, so the floor applies.
  EXPECT_EQ(s.SamplesPerPixel, 40.0 / 990.0 < 0.2 ? 0.2 : 40.0 / 990.0);
}

// Zooming out is capped by a 76800-sample buffer: 76800 / (4000 x 3) = 6.4 gives 6, not 16.
// Zooming in never goes below one second.
TEST(Zoom, StepsAndLimits) {
  const struct {
    int seconds, rate, channels;
    bool in;
    int expected;
    const char* why;
  } cases[] = {
      {8, 100, 3, true, 4, "halves"},
      {1, 100, 3, true, 1, "stays at one second"},
      {3, 100, 3, true, 1, "div 2"},
      {8, 100, 3, false, 16, "doubles"},
      {8, 4000, 3, false, 6, "76800 div 12000, not 16"},
      {4, 4000, 6, false, 3, "76800 div 24000"},
  };
  for (const auto& c : cases) {
    AcquisitionState s;
    s.ScreenSeconds = c.seconds;
    s.SampleRate = c.rate;
    s.ChannelCount = c.channels;
    c.in ? ZoomInPanelClick(s) : ZoomOutPanelClick(s);
    EXPECT_EQ(s.ScreenSeconds, c.expected) << c.why;
    EXPECT_EQ(s.ScreenSecond, c.expected) << c.why;
    EXPECT_TRUE(s.NewScreen);
  }
}

// Raising the amplitude divides each in-use scale by 4, rounding half to even, with a minimum of
// 1. Lowering it multiplies by 4, capped at 100000 (30000 x 4 = 120000). Index 0 and channels past
// ChannelCount are left as they are.
TEST(Amplitude, StepsRoundHalfToEvenAndStayWithinLimits) {
  AcquisitionState s;
  s.ChannelCount = 5;
  s.AmplitudeScale = {0, 1, 2, 6, 10, 30000, 77};
  IncAmpPanelClick(s);
  EXPECT_EQ(s.AmplitudeScale, (ChannelArray{0, 1, 1, 2, 2, 7500, 77}));  // 0.5 -> 0 -> 1; 2.5 -> 2
  s.AmplitudeScale = {0, 1, 2, 6, 10, 30000, 77};
  DecAmpPanelClick(s);
  EXPECT_EQ(s.AmplitudeScale, (ChannelArray{0, 4, 8, 24, 40, 100000, 77}));  // channel 6 not in use
}

// For example, 76800 / (4000 x 6) = 3.2 gives 3. Results of 0, from 0 seconds or from 8 x 100000 x
// 6 samples, are raised to 1.
TEST(ScreenInBuffer, ScreenSecondsIsLoweredToFitTheBuffer) {
  const struct {
    int seconds, rate, channels, expected;
  } cases[] = {{8, 100, 3, 8},  {8, 4000, 6, 3}, {16, 4000, 3, 6},
               {1, 4000, 6, 1}, {0, 100, 3, 1},  {8, 100000, 6, 1}};
  for (const auto& c : cases) {
    AcquisitionState s;
    s.ScreenSeconds = c.seconds;
    s.SampleRate = c.rate;
    s.ChannelCount = c.channels;
    KeepScreenInBuffer(s);
    EXPECT_EQ(s.ScreenSeconds, c.expected) << c.seconds << " s at " << c.rate << " x " << c.channels;
  }
}

// The first Feed lowers the length to 3 seconds, so the screen holds 3 x 4000 = 12000 samples and
// ends after the third Feed.
TEST_F(PlotFixture, AHeaderThatRaisesTheRateLowersTheZoomAtTheNextScreen) {
  SetUpScreen(6, 4000, 8);  // 8 x 4000 x 6 = 192000 would not fit
  Feed([](int c, std::int64_t t) { return c * 1000 + static_cast<int>(t % 7); });
  EXPECT_EQ(s.ScreenSeconds, 3);
  EXPECT_EQ(s.ScreenSampleCount, 12000);
  Feed(kFlat);
  Feed(kFlat);
  EXPECT_TRUE(s.NewScreen);  // the screen ended after 3 seconds, within the buffer
}

// A 20 x 260 window leaves a 1 x 1 plot, so the half band is 0. Every scale still ends up at least
// 1, and all points are at row 0 or above it.
TEST_F(PlotFixture, WindowTooSmallForTheBandsStillPlots) {
  SetUpScreen(6, 100, 8);
  const PlotGeometry g = FormResize(s, 20, 260);
  EXPECT_EQ(g.Width, 1);
  EXPECT_EQ(g.Height, 1);
  Feed([](int, std::int64_t t) { return static_cast<int>(t * 1000); });
  EXPECT_EQ(s.BandHalfHeight, 0);
  for (int i = 1; i <= 6; ++i) EXPECT_GE(s.AmplitudeScale[i], 1);
  for (const auto& p : TracePoints(canvas.calls)) EXPECT_LE(p.y, 0);

  SetUpScreen(3, 100, 8);
  s.PlotHeight = 6;  // BandHalfHeight 1: the auto scale's divisor would be 0
  // At 100 Hz the ramp runs from 0 to 99000, with mean 49500 and the same deviation.
  Feed([](int, std::int64_t t) { return static_cast<int>(t * 1000); });
  EXPECT_EQ(s.BandHalfHeight, 1);
  EXPECT_EQ(s.AmplitudeScale[1], 49500);  // deviation 49500 divided by 1 row, not by zero
}

// The plot is 26 columns narrower and 253 rows shorter than the window. A plot width of 974, below
// NarrowWidthLimit 980, costs 15 more rows.
TEST(FormResize, PlotAreaFollowsTheWindow) {
  AcquisitionState s;
  s.NarrowWidthLimit = 980;
  PlotGeometry g = FormResize(s, 1016, 795);
  EXPECT_EQ(g.Width, 990);
  EXPECT_EQ(g.Height, 542);
  EXPECT_TRUE(s.ResizeRedraw);
  EXPECT_TRUE(s.NewScreen);
  g = FormResize(s, 1000, 795);  // narrower than the strip: 15 rows less
  EXPECT_EQ(g.Width, 974);
  EXPECT_EQ(g.Height, 527);
  EXPECT_EQ(s.PlotWidth, 974);
  EXPECT_EQ(s.PlotHeight, 527);
}

// After two seconds LastPlotX is trunc(200 x 990 / 800) = 247. Widening to 1190 makes the third
// Feed redraw the frame and continue from column 247 on the new scale, so instant 201 lands on
// trunc(201 x 1190 / 800) = 298.
TEST_F(PlotFixture, ResizeContinuesTheTracesFromLastPlotX) {
  SetUpScreen(1, 100, 8);
  s.PlotWidth = 990;
  s.PlotHeight = 542;
  s.NarrowWidthLimit = 980;
  const auto ramp = [](int, std::int64_t t) { return static_cast<int>(t % 10) * 100; };
  Feed(ramp);
  Feed(ramp);
  const int lastX = s.LastPlotX;
  ASSERT_GT(lastX, 0);
  FormResize(s, 1216, 795);  // W = 1190
  canvas.calls.clear();
  Feed(ramp);
  EXPECT_EQ(s.ScreenSecond, 3);
  EXPECT_FALSE(s.ResizeRedraw);
  EXPECT_EQ(Count(canvas.calls, "line 1189,0"), 1);  // the new frame
  // "RST Offset": the first new segment starts at the height of the screen's first sample.
  const int firstHeight = s.BaselineY[1] - static_cast<int>((0 - s.ChannelOffset[1]) / s.AmplitudeScale[1]);
  EXPECT_EQ(Count(canvas.calls, "move " + std::to_string(lastX) + "," + std::to_string(firstHeight)), 1);
  EXPECT_EQ(lastX, 247);                                // instant 200 x 990 / 800
  EXPECT_EQ(TracePoints(canvas.calls).front().x, 298);  // instant 201 x 1190 / 800
}

}  // namespace
}  // namespace velmont
