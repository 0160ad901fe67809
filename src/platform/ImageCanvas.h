#pragma once
// The plot's drawing surface over a QImage (RGB32, white background, no antialiasing): pixels land
// exactly where the plot computes them. The window shows Image(); the headless monitor saves it.
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

#include "View.h"

namespace velmont {

class ImageCanvas : public Canvas {
 public:
  ImageCanvas(int width, int height);

  void SetPenColour(Rgb colour) override;
  void MoveTo(int x, int y) override;
  // Covers the pixels from the current position up to, not including, (x, y) on the Bresenham
  // path (as the desktop canvas does); pixels outside the image are skipped.
  void LineTo(int x, int y) override;
  void Polyline(const CanvasPoint* points, std::size_t count) override;
  // Fills, with white, the 4-connected region around (x, y) whose pixels are not `border`. Does
  // nothing when (x, y) is outside the image or has the border colour. When no pixel can have the
  // border colour the region is the whole image, and the fill is a plain clear.
  void FloodFill(int x, int y, Rgb border) override;
  // Tells the owner (the window) that the image changed and should be shown.
  void Repaint() override;

  // Calls `handler` at every Repaint (the window schedules an update of the plot widget).
  void SetRepaintHandler(std::function<void()> handler);
  // A new size; the pixels that fit are kept, the rest is white.
  void Resize(int width, int height);

  const QImage& Image() const { return image_; }
  Rgb PixelAt(int x, int y) const;
  int RepaintCount() const { return repaintCount_; }
  bool SavePng(const QString& path) const;

 private:
  QImage image_;
  // Colours the image may hold besides white: every pen colour that set a pixel since the image
  // was last known to be all white (a superset: pixels drawn over later are not taken out).
  void DrawTo(int x, int y, uchar* bits);
  void DrawInside(int x, int y, uchar* bits);
  void DrawColumn(int x, int low, int high, uchar* bits);
  bool MayHold(QRgb colour) const;
  void NotePen();
  void FillSpans(int x, int y, QRgb stop);

  QRgb pen_ = qRgb(0, 0, 0);
  bool penNoted_ = false;  // pen_ is among inked_ (or white)
  std::vector<QRgb> inked_;
  int x_ = 0;
  int y_ = 0;
  int repaintCount_ = 0;
  std::function<void()> repaintHandler_;
};

}  // namespace velmont
