#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <deque>
#include <random>
#include <set>
#include <utility>

#include "ImageCanvas.h"

namespace velmont {
namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels Coloured(const ImageCanvas& canvas, Rgb colour) {
  Pixels found;
  for (int y = 0; y < canvas.Image().height(); ++y)
    for (int x = 0; x < canvas.Image().width(); ++x)
      if (canvas.PixelAt(x, y) == colour) found.insert({x, y});
  return found;
}

TEST(ImageCanvas, StartsWhiteInRgb32) {
  ImageCanvas canvas(40, 30);
  EXPECT_EQ(canvas.Image().format(), QImage::Format_RGB32);
  EXPECT_EQ(canvas.Image().size(), QSize(40, 30));
  EXPECT_EQ(Coloured(canvas, clWhite).size(), 1200u);
}

TEST(ImageCanvas, LinesLeaveOutTheirEndPoint) {
  const struct {
    int x0, y0, x1, y1;
    Pixels pixels;
    const char* why;
  } cases[] = {
      {2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}, "horizontal"},
      {6, 5, 2, 5, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}, "right to left covers the start, not the end"},
      {3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}}, "vertical"},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}, "diagonal"},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}, "x-major: rows follow the rounded slope"},
      {0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}, "y-major"},
      {5, 5, 5, 5, {}, "a line to the current position draws nothing"},
  };
  for (const auto& c : cases) {
    ImageCanvas canvas(10, 10);
    canvas.SetPenColour(clBlack);
    canvas.MoveTo(c.x0, c.y0);
    canvas.LineTo(c.x1, c.y1);
    EXPECT_EQ(Coloured(canvas, clBlack), c.pixels) << c.why;
  }
}

TEST(ImageCanvas, ConsecutiveLinesJoinWithoutGapsOrOverlap) {
  ImageCanvas canvas(20, 20);
  canvas.SetPenColour(clBlue);
  canvas.MoveTo(0, 0);
  canvas.LineTo(19, 0);
  canvas.LineTo(19, 19);
  canvas.LineTo(0, 19);
  canvas.LineTo(0, 0);
  // The frame of a 20 x 20 plot: every edge pixel once, the corners included.
  EXPECT_EQ(Coloured(canvas, clBlue).size(), 76u);
  EXPECT_EQ(canvas.PixelAt(19, 19), clBlue);
  EXPECT_EQ(canvas.PixelAt(1, 1), clWhite);
}

TEST(ImageCanvas, ClipsAtTheEdgesExactlyAsTheUnclippedPath) {
  // A line that leaves the image covers the same in-image pixels as the same line drawn on a
  // larger image, whatever its length.
  const std::pair<int, int> ends[][2] = {{{-7, 3}, {25, 8}},
                                         {{5, -100}, {8, 40}},
                                         {{30, 30}, {-4, -2}},
                                         {{3, -1000000}, {4, 9}},
                                         {{-50, 12}, {12, -50}}};
  for (const auto& e : ends) {
    ImageCanvas small(16, 16), large(3000, 3000);
    small.SetPenColour(clBlack);
    large.SetPenColour(clBlack);
    small.MoveTo(e[0].first, e[0].second);
    small.LineTo(e[1].first, e[1].second);
    large.MoveTo(e[0].first + 1000, e[0].second + 1000);
    large.LineTo(e[1].first + 1000, e[1].second + 1000);
    Pixels expected;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (large.PixelAt(x + 1000, y + 1000) == clBlack) expected.insert({x, y});
    if (e[0].second != -1000000)
      EXPECT_EQ(Coloured(small, clBlack), expected) << e[0].first << "," << e[0].second;
    else
      EXPECT_EQ(Coloured(small, clBlack).size(), 9u);  // column 3 or 4 from row 0 to 8
  }
}

TEST(ImageCanvas, FloodFillStopsAtTheBorderColourOnly) {
  ImageCanvas canvas(30, 20);
  // A red box with a lime line inside and outside it.
  canvas.SetPenColour(clRed);
  canvas.MoveTo(5, 5);
  canvas.LineTo(15, 5);
  canvas.LineTo(15, 15);
  canvas.LineTo(5, 15);
  canvas.LineTo(5, 5);
  canvas.SetPenColour(clLime);
  canvas.MoveTo(7, 10);
  canvas.LineTo(13, 10);
  canvas.MoveTo(20, 2);
  canvas.LineTo(20, 18);
  canvas.FloodFill(1, 1, clRed);
  EXPECT_EQ(Coloured(canvas, clLime).size(), 6u);  // outside line whitened, inside line kept
  EXPECT_EQ(Coloured(canvas, clRed).size(), 40u);  // the box stays
  canvas.FloodFill(1, 1, clLime);
  EXPECT_EQ(Coloured(canvas, clRed).size(), 0u);  // through the red, stopped by the inner lime
  EXPECT_EQ(Coloured(canvas, clLime).size(), 6u);
  canvas.FloodFill(10, 10, clLime);  // a start on the border colour fills nothing
  EXPECT_EQ(Coloured(canvas, clLime).size(), 6u);
  canvas.FloodFill(-1, 3, clLime);  // nor does a start outside the image
  canvas.FloodFill(8, 8, clRed);
  EXPECT_EQ(Coloured(canvas, clWhite).size(), 600u);
}

TEST(ImageCanvas, FloodFillOfALargeMazeNeedsNoRecursion) {
  // A serpentine of 1-pixel corridors: a recursive fill would go a million calls deep.
  ImageCanvas canvas(1000, 1000);
  canvas.SetPenColour(clRed);
  for (int x = 1; x < 1000; x += 2) {
    canvas.MoveTo(x, (x / 2) % 2 ? 1 : 0);
    canvas.LineTo(x, (x / 2) % 2 ? 1000 : 999);
  }
  canvas.SetPenColour(clBlack);
  for (int x = 0; x < 1000; x += 2) {
    canvas.MoveTo(x, 0);
    canvas.LineTo(x, 1000);
  }
  canvas.FloodFill(0, 0, clRed);
  EXPECT_EQ(Coloured(canvas, clBlack).size(), 0u);
}

// The fill as a plain breadth-first search over a copy of the image.
QImage ReferenceFill(QImage image, int x, int y, Rgb border) {
  const QRgb stop = qRgb(border.r, border.g, border.b);
  if (!image.valid(x, y) || image.pixel(x, y) == stop) return image;
  std::vector<bool> seen(static_cast<std::size_t>(image.width() * image.height()));
  auto mark = [&](int px, int py) {
    const auto at = static_cast<std::size_t>(py * image.width() + px);
    const bool first = !seen[at];
    seen[at] = true;
    return first;
  };
  std::deque<std::pair<int, int>> open{{x, y}};
  mark(x, y);
  while (!open.empty()) {
    const auto [px, py] = open.front();
    open.pop_front();
    image.setPixel(px, py, qRgb(255, 255, 255));
    for (auto [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}})
      if (image.valid(nx, ny) && image.pixel(nx, ny) != stop && mark(nx, ny)) open.push_back({nx, ny});
  }
  return image;
}

// Every pixel word the same, the alpha byte included.
bool SameWords(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (!std::equal(reinterpret_cast<const QRgb*>(a.constScanLine(y)),
                    reinterpret_cast<const QRgb*>(a.constScanLine(y)) + a.width(),
                    reinterpret_cast<const QRgb*>(b.constScanLine(y))))
      return false;
  return true;
}

// Fills with and without their border colour on the image (the quick whole-image path and the
// span fill), after lines in a few colours, other fills and resizes, each against the plain search.
TEST(ImageCanvas, EveryFillMatchesAPlainSearchWhateverCameBefore) {
  std::mt19937 random(11);
  std::vector<Rgb> colours = {clRed, clLime, clBlack, clBlue, clWhite};
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  ImageCanvas canvas(24, 16);
  int inUse = 5;  // the lines are drawn in the first colours only, so some borders are absent
  for (int step = 0; step < 4000; ++step) {
    if (step % 100 == 0) {
      std::shuffle(colours.begin(), colours.end(), random);
      inUse = 1 + pick(5);
    }
    const int w = canvas.Image().width(), h = canvas.Image().height();
    const int what = pick(20);
    if (what < 12) {
      canvas.SetPenColour(colours[static_cast<std::size_t>(pick(inUse))]);
      canvas.MoveTo(pick(w + 4) - 2, pick(h + 4) - 2);
      canvas.LineTo(pick(w + 4) - 2, pick(h + 4) - 2);
    } else if (what < 19) {
      const int x = pick(w + 2) - 1, y = pick(h + 2) - 1;
      const Rgb border = colours[static_cast<std::size_t>(pick(5))];
      const QImage expected = ReferenceFill(canvas.Image(), x, y, border);
      canvas.FloodFill(x, y, border);
      ASSERT_TRUE(SameWords(canvas.Image(), expected)) << "step " << step;
    } else {
      canvas.Resize(12 + pick(16), 8 + pick(12));
    }
  }
}

TEST(ImageCanvas, RepaintCallsTheWindowBackAndPngKeepsThePixels) {
  ImageCanvas canvas(12, 8);
  int calls = 0;
  canvas.SetRepaintHandler([&] { ++calls; });
  canvas.SetPenColour(clMaroon);
  canvas.MoveTo(1, 1);
  canvas.LineTo(1, 7);
  canvas.Repaint();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(canvas.RepaintCount(), 1);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("plot.png");
  ASSERT_TRUE(canvas.SavePng(path));
  QImage back(path);
  ASSERT_EQ(back.size(), QSize(12, 8));
  EXPECT_EQ(back.pixel(1, 6) & 0xFFFFFF, 0x800000u);
  EXPECT_EQ(back.pixel(1, 7) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_FALSE(canvas.SavePng(dir.filePath("no/such/dir/plot.png")));
}

TEST(ImageCanvas, ResizeKeepsWhatFits) {
  ImageCanvas canvas(10, 10);
  canvas.SetPenColour(clBlue);
  canvas.MoveTo(0, 2);
  canvas.LineTo(10, 2);
  canvas.Resize(6, 20);
  EXPECT_EQ(canvas.Image().size(), QSize(6, 20));
  EXPECT_EQ(Coloured(canvas, clBlue).size(), 6u);
  EXPECT_EQ(Coloured(canvas, clWhite).size(), 114u);
}

}  // namespace
}  // namespace velmont
