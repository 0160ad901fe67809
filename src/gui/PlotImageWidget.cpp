/*
 * MarkDirty starts the single-shot 40 ms timer only when it is idle, and the timeout calls
 * update(), so any number of calls within one interval give one repaint.
 */
#include "PlotImageWidget.h"

#include <QPaintEvent>
#include <QPainter>

namespace velmont {

PlotImageWidget::PlotImageWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  frameTimer_.setSingleShot(true);
  frameTimer_.setInterval(FrameIntervalMs);
  connect(&frameTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void PlotImageWidget::SetImage(const QImage* image) {
  image_ = image;
  update();
}

void PlotImageWidget::MarkDirty() {
  if (!frameTimer_.isActive()) frameTimer_.start();
}

void PlotImageWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The canvas's brush is white: an image not yet drawn on shows white.
  painter.fillRect(event->rect(), Qt::white);
  // Only the damaged part of the image is drawn, at its own position.
  if (image_ != nullptr) painter.drawImage(event->rect().topLeft(), *image_, event->rect());
}

}  // namespace velmont
