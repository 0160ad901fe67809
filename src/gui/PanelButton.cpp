#include "PanelButton.h"

#include <QMouseEvent>

namespace velmont {

PanelButton::PanelButton(QWidget* parent) : QLabel(parent) {
  setAutoFillBackground(true);
  setCursor(Qt::PointingHandCursor);
}

void PanelButton::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  if (pressed_) setFrameShadow(QFrame::Sunken);
  event->accept();
}

// A click is a press and a release on the panel, as with a push button; a disabled panel never
// gets here because Qt holds mouse events back from disabled widgets.
void PanelButton::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  setFrameShadow(QFrame::Raised);
  event->accept();
  if (click) emit clicked();
}

}  // namespace velmont
