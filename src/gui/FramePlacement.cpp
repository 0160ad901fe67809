#include "FramePlacement.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace velmont {

FramePlacement::FramePlacement(QWidget& window) : QObject(&window), window_(&window) {
  window.installEventFilter(this);
}

void FramePlacement::Place(QPoint frameTopLeft, int frameHeight) {
  topLeft_ = frameTopLeft;
  height_ = frameHeight;
  pending_ = true;
  since_.start();
  Apply();
}

// The client area's place and size follow from the frame's margins as far as they are known now.
void FramePlacement::Apply() {
  if (!window_) return;
  const QMargins m =
      window_->windowHandle() != nullptr ? window_->windowHandle()->frameMargins() : QMargins();
  applying_ = true;
  window_->setGeometry(topLeft_.x() + m.left(), topLeft_.y() + m.top(), window_->width(),
                       height_ - m.top() - m.bottom());
  applying_ = false;
}

bool FramePlacement::Holds() const {
  const QRect frame = window_->frameGeometry();
  return frame.topLeft() == topLeft_ && frame.height() == height_;
}

bool FramePlacement::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (pending_ && !applying_ && watched == window_ &&
      (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
       type == QEvent::WindowActivate)) {
    if (since_.elapsed() > SettleMs) {
      pending_ = false;
    } else if (window_->isVisible()) {
      // The frame may have changed with this event: look once the event has been handled.
      QTimer::singleShot(0, this, [this] {
        if (pending_ && window_ && !Holds()) Apply();
      });
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace velmont
