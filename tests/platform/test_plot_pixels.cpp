// The plot drawn on the QImage canvas: where its pixels land.
#include <gtest/gtest.h>

#include "ImageCanvas.h"
#include "Plot.h"
#include "PlotTestView.h"

namespace velmont {
namespace {

using testing::FeedSecond;
using testing::PlotTestView;
using testing::StartScreens;

struct PixelFixture : ::testing::Test {
  AcquisitionState s;
  ImageCanvas canvas{1000, 560};  // the image is larger than the plot area, as in the window
  PlotTestView view{canvas};
  std::int64_t instant = 0;

  void SetUpScreen(int channels, int rate, int seconds) {
    s.ChannelCount = channels;
    s.SampleRate = rate;
    s.ScreenSeconds = seconds;
    s.PlotWidth = 990;
    s.PlotHeight = 542;
    StartScreens(s);
  }
  void Feed(const testing::SampleSource& source, std::vector<int> marked = {}) {
    FeedSecond(s, view, source, instant, std::move(marked));
  }
  Rgb At(int x, int y) const { return canvas.PixelAt(x, y); }
  // The rows of column x with the colour.
  std::vector<int> RowsOf(int x, Rgb colour) const {
    std::vector<int> rows;
    for (int y = 0; y < canvas.Image().height(); ++y)
      if (At(x, y) == colour) rows.push_back(y);
    return rows;
  }
  std::vector<int> Range(int from, int to) const {
    std::vector<int> r;
    for (int y = from; y <= to; ++y) r.push_back(y);
    return r;
  }
};

const testing::SampleSource kFlat = [](int, std::int64_t) { return 0; };

TEST_F(PixelFixture, FrameZeroLinesAndAFlatTrace) {
  SetUpScreen(3, 100, 8);
  Feed(kFlat);
  // The frame covers columns 0..989 and rows 0..541 and nothing beyond.
  for (auto [x, y] : {std::pair{0, 0}, {989, 0}, {989, 541}, {0, 541}, {500, 0}, {989, 300}})
    EXPECT_EQ(At(x, y), clBlue) << x << "," << y;
  EXPECT_EQ(At(990, 0), clWhite);
  EXPECT_EQ(At(500, 542), clWhite);
  // Flat channels trace their zero lines from 0 to the last x (123), lime beyond.
  for (int y : {90, 270, 450}) {
    EXPECT_EQ(At(0, y), clBlack) << y;
    EXPECT_EQ(At(122, y), clBlack) << y;
    EXPECT_EQ(At(124, y), clLime) << y;
    EXPECT_EQ(At(989, y), clLime) << y;  // the zero line runs over the right frame column
  }
  EXPECT_EQ(At(300, 91), clWhite);
}

TEST_F(PixelFixture, SecondMarkIsAFullHeightLimeLineUnderTheTraces) {
  SetUpScreen(3, 100, 8);
  Feed([](int c, std::int64_t) { return c == 2 ? 0 : 0; }, {9});  // instant 10: x = 12
  // Rows 1..540 lime but where the three traces cross; the frame rows stay blue.
  std::vector<int> lime = Range(1, 540);
  std::erase_if(lime, [](int y) { return y == 90 || y == 270 || y == 450; });
  EXPECT_EQ(RowsOf(12, clLime), lime);
  EXPECT_EQ(RowsOf(12, clBlack), (std::vector<int>{90, 270, 450}));
  EXPECT_EQ(At(12, 0), clBlue);
  EXPECT_EQ(At(12, 541), clBlue);
  EXPECT_EQ(RowsOf(11, clLime), (std::vector<int>{}));
}

TEST_F(PixelFixture, TimeShiftMarkBlueAfterABlockRedWithout) {
  SetUpScreen(1, 100, 8);
  s.ShiftMicroseconds = 100000;
  s.TimeShiftReceived = true;
  Feed(kFlat);
  EXPECT_EQ(RowsOf(135, clBlue), Range(0, 541));  // mark rows 1..540 and the frame rows
  EXPECT_EQ(view.colours.at(Control::GPSLabel), clLime);
  Feed(kFlat);  // no block during this second: red at 247 + round(12.375) = 259
  EXPECT_EQ(RowsOf(259, clRed), Range(1, 540));  // drawn after the traces, over the zero line
  EXPECT_EQ(view.colours.at(Control::GPSLabel), clRed);
  EXPECT_EQ(view.Text(Control::SatLabel), "00");
}

TEST_F(PixelFixture, MinuteMarksAreMaroonAtTheEndOfSeconds0And60) {
  SetUpScreen(1, 25, 64);
  for (int second = 0; second < 61; ++second) Feed(kFlat);
  // 1600 instants over 990 columns: second 0 ends at x = trunc(25 x 990 / 1600) = 15, second 60 at
  // trunc(1525 x 0.61875) = 943.
  // The next second's trace starts on the mark and covers its pixel on the zero line.
  std::vector<int> under = Range(1, 540);
  std::erase(under, 271);
  EXPECT_EQ(RowsOf(15, clMaroon), under);
  EXPECT_EQ(RowsOf(943, clMaroon), Range(1, 540));
  int maroonColumns = 0;
  for (int x = 0; x < 990; ++x) maroonColumns += !RowsOf(x, clMaroon).empty();
  EXPECT_EQ(maroonColumns, 2);
}

TEST_F(PixelFixture, ANewScreenIsErasedEvenWhenARedMarkCoversTheFillStart) {
  SetUpScreen(1, 25, 1);
  // The time-shift mark lands at x = round(5 x (-912000 x 25 / 10^6)) + 124 = 10: (10, 10) is red.
  s.ShiftMicroseconds = -912000;
  Feed(kFlat, {19});  // a second mark at x = 99
  ASSERT_EQ(At(10, 10), clRed);
  ASSERT_EQ(At(99, 100), clLime);
  Feed([](int, std::int64_t) { return 0; });
  // The new screen: no ghost of the old second mark, the red mark is redrawn by this second only.
  EXPECT_EQ(RowsOf(99, clLime), (std::vector<int>{}));  // row 271 is black: the flat trace
  EXPECT_EQ(RowsOf(10, clRed).size(), 540u);
  EXPECT_EQ(At(200, 100), clWhite);
}

TEST_F(PixelFixture, ResizeRedrawsTheFrameAndContinuesFromLastPlotX) {
  SetUpScreen(1, 100, 8);
  Feed(kFlat);
  Feed(kFlat);
  ASSERT_EQ(s.LastPlotX, 247);
  canvas.Resize(1300, 700);
  FormResize(s, 1216, 795);  // 1190 x 542
  Feed(kFlat);
  EXPECT_EQ(At(1189, 300), clBlue);
  EXPECT_EQ(At(989, 300), clWhite);  // the old frame is gone
  EXPECT_EQ(At(100, 271), clLime);   // the part drawn before the resize was erased
  EXPECT_EQ(At(247, 271), clBlack);  // the trace goes on from LastPlotX
  EXPECT_EQ(At(246, 271), clLime);
  EXPECT_EQ(s.LastPlotX, 446);  // instant 300 x 1190 / 800
}

TEST_F(PixelFixture, TracesFollowTheValuesAndClipToTheRows) {
  SetUpScreen(1, 25, 2);
  s.PlotHeight = 200;
  // First second: offset 0, MaxDeviation 990 -> scale 990 / 99 = 10.
  const auto values = [](int, std::int64_t t) {
    switch (t) {
      case 1:
        return 990;
      case 2:
        return -990;
      case 25:
        return 1000000;
      case 26:
        return -1000000;
      case 27:
        return 990;
      case 28:
        return -990;
      default:
        return 0;
    }
  };
  Feed(values);
  EXPECT_EQ(s.AmplitudeScale[1], 10);
  EXPECT_EQ(At(4, 100), clBlack);   // instant 1 (0) at x = 4
  EXPECT_EQ(At(9, 1), clBlack);     // instant 2 (990): 100 - 99
  EXPECT_EQ(At(14, 199), clBlack);  // instant 3 (-990): 100 + 99
  Feed(values);
  EXPECT_EQ(At(129, 0), clBlack);    // far above: row 0
  EXPECT_EQ(At(134, 199), clBlack);  // far below: row H - 1
  EXPECT_EQ(At(139, 1), clBlack);
  EXPECT_EQ(At(144, 199), clBlack);
  EXPECT_EQ(At(132, 100), clBlack);  // the segment from row 0 down to row 199: 129 + 500 / 199
}

}  // namespace
}  // namespace velmont
