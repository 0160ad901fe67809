#include "ImageCanvas.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace velmont {

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kRgbMask = 0x00FFFFFFu;

QRgb ToQRgb(Rgb c) {
  return qRgb(c.r, c.g, c.b);
}

// The first step i in [0, steps) whose minor offset m(i) = floor((2*i*dMinor + dMajor) / (2*dMajor))
// is at least `target` (m is non-decreasing); `steps` when none is.
std::int64_t FirstStepReaching(std::int64_t target, std::int64_t dMajor, std::int64_t dMinor,
                               std::int64_t steps) {
  if (target <= 0) return 0;
  if (dMinor == 0) return steps;
  // m(i) >= target  <=>  2*i*dMinor + dMajor >= 2*target*dMajor
  const std::int64_t numerator = 2 * target * dMajor - dMajor;
  const std::int64_t i = (numerator + 2 * dMinor - 1) / (2 * dMinor);
  return std::min(i, steps);
}

}  // namespace

ImageCanvas::ImageCanvas(int width, int height)
    : image_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32) {
  image_.fill(kWhite);
}

void ImageCanvas::SetPenColour(Rgb colour) {
  pen_ = ToQRgb(colour);
  penNoted_ = false;
}

bool ImageCanvas::MayHold(QRgb colour) const {
  return std::any_of(inked_.begin(), inked_.end(),
                     [colour](QRgb c) { return (c & kRgbMask) == (colour & kRgbMask); });
}

void ImageCanvas::NotePen() {
  if (pen_ != kWhite && !MayHold(pen_)) inked_.push_back(pen_);
  penNoted_ = true;
}

// Coordinates beyond this are far outside any image; keeping them here keeps the line arithmetic
// within 64 bits.
constexpr int kCoordinateLimit = 1 << 28;

void ImageCanvas::MoveTo(int x, int y) {
  x_ = std::clamp(x, -kCoordinateLimit, kCoordinateLimit);
  y_ = std::clamp(y, -kCoordinateLimit, kCoordinateLimit);
}

// Bresenham along the major axis: step i covers major + i and minor + round(i * dMinor / dMajor)
// (a half rounds away from the start). Steps 0 .. dMajor - 1 are drawn; the end point is not. The
// visible range of steps is found first, so a line far outside the image costs nothing.
void ImageCanvas::LineTo(int x, int y) {
  DrawTo(x, y, image_.bits());
}

// A trace with more samples than columns goes up and down within a column many times over, and
// steps one column at a time. Its pixels are gathered per column: a vertical line covers its start
// row up to, not including, its end row; a line to the next column (dx = +-1) covers, by the rule
// of LineTo, the rows from its start over the first half of its steps in its own column and the
// rest in the next (m(i) = 0 for i <= (dMajor - 1) / 2, with dMajor = max(|dy|, 1)). Each line
// starts where the one before ended, so the rows a column gets form one run, drawn once when the
// trace leaves the column. All lines of a call have the same pen, so the order in which their
// pixels are set does not matter. Longer lines are drawn one by one.
void ImageCanvas::Polyline(const CanvasPoint* points, std::size_t count) {
  if (count == 0) return;
  uchar* bits = image_.bits();
  int low = 0, high = -1;  // the rows covered in column x_ so far
  // Adds rows from..to (either order) to the run of column x_.
  auto cover = [&](int from, int to) {
    if (from > to) std::swap(from, to);
    low = high < low ? from : std::min(low, from);
    high = std::max(high, to);
  };
  for (std::size_t i = 0; i < count; ++i) {
    const int x = std::clamp(points[i].x, -kCoordinateLimit, kCoordinateLimit);
    const int y = std::clamp(points[i].y, -kCoordinateLimit, kCoordinateLimit);
    if (x == x_) {
      if (y != y_) cover(y_, y > y_ ? y - 1 : y + 1);
    } else if (x - x_ == 1 || x_ - x == 1) {
      const int sy = y < y_ ? -1 : 1;
      const int steps = std::max(std::abs(y - y_), 1);
      const int ownSteps = (steps - 1) / 2 + 1;
      cover(y_, y_ + sy * (ownSteps - 1));
      DrawColumn(x_, low, high, bits);
      low = 0;
      high = -1;
      if (ownSteps < steps) cover(y_ + sy * ownSteps, y_ + sy * (steps - 1));
    } else {
      DrawColumn(x_, low, high, bits);
      low = 0;
      high = -1;
      DrawTo(x, y, bits);
      continue;
    }
    x_ = x;
    y_ = y;
  }
  DrawColumn(x_, low, high, bits);
}

void ImageCanvas::DrawColumn(int x, int low, int high, uchar* bits) {
  if (x < 0 || x >= image_.width()) return;
  low = std::max(low, 0);
  high = std::min(high, image_.height() - 1);
  if (low > high) return;
  if (!penNoted_) NotePen();
  const qsizetype stride = image_.bytesPerLine();
  for (int y = low; y <= high; ++y) reinterpret_cast<QRgb*>(bits + y * stride)[x] = pen_;
}

// The steps of a line whose two ends lie in the image all lie in it (within the box of the ends):
// the path is walked without the clipping arithmetic.
void ImageCanvas::DrawInside(int x, int y, uchar* bits) {
  const int dx = x - x_, dy = y - y_;
  const qsizetype stride = image_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  QRgb* p = reinterpret_cast<QRgb*>(bits) + y_ * stride + x_;
  const int adx = std::abs(dx), ady = std::abs(dy);
  const bool xMajor = adx >= ady;
  const int dMajor = xMajor ? adx : ady, dMinor = xMajor ? ady : adx;
  const qsizetype xStep = dx < 0 ? -1 : 1, yStep = dy < 0 ? -stride : stride;
  const qsizetype majorStep = xMajor ? xStep : yStep, minorStep = xMajor ? yStep : xStep;
  x_ = x;
  y_ = y;
  if (dMajor == 0) return;
  if (!penNoted_) NotePen();
  // The same error term as below from step 0: m(i) = floor((2 i dMinor + dMajor) / (2 dMajor)).
  const int den = 2 * dMajor;
  int num = dMajor;
  for (int i = 0; i < dMajor; ++i) {
    *p = pen_;
    p += majorStep;
    num += 2 * dMinor;
    if (num >= den) {
      num -= den;
      p += minorStep;
    }
  }
}

void ImageCanvas::DrawTo(int x, int y, uchar* bits) {
  const int w = image_.width(), h = image_.height();
  if (x_ >= 0 && y_ >= 0 && x_ < w && y_ < h && x >= 0 && y >= 0 && x < w && y < h) {
    DrawInside(x, y, bits);
    return;
  }
  x = std::clamp(x, -kCoordinateLimit, kCoordinateLimit);
  y = std::clamp(y, -kCoordinateLimit, kCoordinateLimit);
  const std::int64_t dx = static_cast<std::int64_t>(x) - x_, dy = static_cast<std::int64_t>(y) - y_;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t dMajor = xMajor ? std::llabs(dx) : std::llabs(dy);
  const std::int64_t dMinor = xMajor ? std::llabs(dy) : std::llabs(dx);
  const int sMajor = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int sMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t major0 = xMajor ? x_ : y_, minor0 = xMajor ? y_ : x_;
  const std::int64_t majorLimit = xMajor ? image_.width() : image_.height();
  const std::int64_t minorLimit = xMajor ? image_.height() : image_.width();
  x_ = x;
  y_ = y;
  if (dMajor == 0) return;

  // Steps whose major coordinate lies in [0, majorLimit).
  std::int64_t first = 0, last = dMajor - 1;
  auto clampToRange = [&](std::int64_t coordinateStart, int sign, std::int64_t limit) {
    // coordinate(i) = coordinateStart + sign * i must lie in [0, limit).
    if (sign > 0) {
      first = std::max(first, -coordinateStart);
      last = std::min(last, limit - 1 - coordinateStart);
    } else {
      first = std::max(first, coordinateStart - (limit - 1));
      last = std::min(last, coordinateStart);
    }
  };
  clampToRange(major0, sMajor, majorLimit);
  // Steps whose minor coordinate lies in [0, minorLimit): minor(i) = minor0 + sMinor * m(i).
  if (sMinor > 0) {
    first = std::max(first, FirstStepReaching(-minor0, dMajor, dMinor, dMajor));
    last = std::min(last, FirstStepReaching(minorLimit - minor0, dMajor, dMinor, dMajor) - 1);
  } else {
    first = std::max(first, FirstStepReaching(minor0 - (minorLimit - 1), dMajor, dMinor, dMajor));
    last = std::min(last, FirstStepReaching(minor0 + 1, dMajor, dMinor, dMajor) - 1);
  }
  if (first > last) return;
  if (!penNoted_) NotePen();

  // Error term of step `first`: m = floor(num / den), remainder kept for the incremental walk.
  const std::int64_t den = 2 * dMajor;
  std::int64_t num = 2 * first * dMinor + dMajor;
  std::int64_t m = num / den;
  num -= m * den;
  const qsizetype stride = image_.bytesPerLine();
  for (std::int64_t i = first; i <= last; ++i) {
    const std::int64_t major = major0 + sMajor * i, minor = minor0 + sMinor * m;
    const std::int64_t px = xMajor ? major : minor, py = xMajor ? minor : major;
    reinterpret_cast<QRgb*>(bits + py * stride)[px] = pen_;
    num += 2 * dMinor;
    if (num >= den) {
      num -= den;
      ++m;
    }
  }
}

namespace {

constexpr QRgb kFilled = kWhite & kRgbMask;  // white with the alpha byte cleared: filled already

// A pixel the fill may take: not filled yet and not of the border colour.
bool Open(QRgb p, QRgb stop) {
  return p != kFilled && (p & kRgbMask) != stop;
}

}  // namespace

// A fill whose border colour no pixel has takes the whole image: the pixels of a rectangle are all
// 4-connected, so from any start every pixel is reached without crossing the border. The plot
// opens each screen with such fills, so they cost one clear, and nothing at all on an image that
// is all white already (white filled with white stays white; a white border stops at once).
void ImageCanvas::FloodFill(int x, int y, Rgb border) {
  if (!image_.valid(x, y) || inked_.empty()) return;
  const QRgb stop = ToQRgb(border) & kRgbMask;
  if (stop != (kWhite & kRgbMask) && !MayHold(stop)) {
    image_.fill(kWhite);
    inked_.clear();
    penNoted_ = false;
    return;
  }
  FillSpans(x, y, stop);
}

// Span fill (Smith's scan-and-fill): each stacked span is a run of a row to look at, with the
// direction it came from; a row is filled while it is scanned, so every pixel is looked at about
// twice. The fill colour, white, is not the border, so pixels that are white already belong to
// the region and must not be taken again: a filled pixel is marked by clearing its alpha byte
// (RGB32 keeps it at 0xFF and no drawing clears it), and one pass at the end sets it back and
// notes the colours that are left.
void ImageCanvas::FillSpans(int x, int y, QRgb stop) {
  const int w = image_.width(), h = image_.height();
  uchar* bits = image_.bits();
  const qsizetype stride = image_.bytesPerLine();
  auto row = [&](int yy) { return reinterpret_cast<QRgb*>(bits + yy * stride); };
  if (!Open(row(y)[x], stop)) return;

  struct Span {
    int x1, x2, y, dy;
  };
  std::vector<Span> spans{{x, x, y, 1}, {x, x, y - 1, -1}};
  while (!spans.empty()) {
    auto [x1, x2, sy, dy] = spans.back();
    spans.pop_back();
    if (sy < 0 || sy >= h) continue;
    QRgb* line = row(sy);
    int left = x1;
    if (Open(line[left], stop)) {
      while (left > 0 && Open(line[left - 1], stop)) line[--left] = kFilled;
      if (left < x1) spans.push_back({left, x1 - 1, sy - dy, -dy});
    }
    while (x1 <= x2) {
      while (x1 < w && Open(line[x1], stop)) line[x1++] = kFilled;
      if (x1 > left) spans.push_back({left, x1 - 1, sy + dy, dy});
      if (x1 - 1 > x2) spans.push_back({x2 + 1, x1 - 1, sy - dy, -dy});
      ++x1;
      while (x1 <= x2 && !Open(line[x1], stop)) ++x1;
      left = x1;
    }
  }
  inked_.clear();
  penNoted_ = false;
  QRgb last = kWhite;
  for (int yy = 0; yy < h; ++yy) {
    QRgb* line = row(yy);
    for (int xx = 0; xx < w; ++xx) {
      const QRgb p = line[xx] | ~kRgbMask;
      line[xx] = p;
      if (p != last && p != kWhite) {
        if (!MayHold(p)) inked_.push_back(p);
        last = p;
      }
    }
  }
}

void ImageCanvas::Repaint() {
  ++repaintCount_;
  if (repaintHandler_) repaintHandler_();
}

void ImageCanvas::SetRepaintHandler(std::function<void()> handler) {
  repaintHandler_ = std::move(handler);
}

void ImageCanvas::Resize(int width, int height) {
  QImage resized(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  resized.fill(kWhite);
  const int rows = std::min(resized.height(), image_.height());
  const int columns = std::min(resized.width(), image_.width());
  for (int yy = 0; yy < rows; ++yy)
    std::copy_n(reinterpret_cast<const QRgb*>(image_.constScanLine(yy)), columns,
                reinterpret_cast<QRgb*>(resized.scanLine(yy)));
  image_ = std::move(resized);
}

Rgb ImageCanvas::PixelAt(int x, int y) const {
  if (!image_.valid(x, y)) return clWhite;
  const QRgb p = image_.pixel(x, y);
  return {static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
          static_cast<std::uint8_t>(qBlue(p))};
}

bool ImageCanvas::SavePng(const QString& path) const {
  return image_.save(path, "PNG");
}

}  // namespace velmont
