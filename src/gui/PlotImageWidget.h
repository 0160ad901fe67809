#pragma once
// PlotImage: shows the plot's image. Drawing goes into the image; a repaint request only marks the
// widget dirty and the widget repaints on its own schedule, so a fast stream never paints more
// than the screen can show.
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace velmont {

class PlotImageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PlotImageWidget(QWidget* parent = nullptr);

  // The image to show (owned by the canvas that draws into it); may change when the widget grows.
  void SetImage(const QImage* image);
  // New drawing is there: paint it at the next frame.
  void MarkDirty();

  static constexpr int FrameIntervalMs = 40;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage* image_ = nullptr;
  QTimer frameTimer_;
};

}  // namespace velmont
