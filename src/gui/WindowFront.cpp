/*
 * Keeps the window asked for last in front: BringToFront filters the native-window events of every
 * listed window, and for SettleMs after the request, an expose or focus-in on another of them
 * queues a re-raise.
 */
#include "WindowFront.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace velmont {

namespace {

void Raise(QWidget& window) {
  window.raise();
  window.activateWindow();
}

}  // namespace

WindowFront::WindowFront(std::vector<QWidget*> windows, QObject* parent) : QObject(parent) {
  for (QWidget* w : windows) windows_.emplace_back(w);
}

// The native windows exist from here on, so that their appearance on the screen can be watched.
void WindowFront::Watch(QWidget& window) {
  // winId() creates the native window, so windowHandle() is non-null even before the first show.
  window.winId();
  if (QWindow* handle = window.windowHandle()) {
    // Removing before installing leaves one filter per window, however often this runs.
    handle->removeEventFilter(this);
    handle->installEventFilter(this);
  }
}

void WindowFront::BringToFront(QWidget& window) {
  for (const QPointer<QWidget>& w : windows_)
    if (w) Watch(*w);
  front_ = &window;
  since_.start();
  window.show();
  Raise(window);
}

bool WindowFront::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::Expose || type == QEvent::FocusIn) && front_ && since_.isValid() &&
      since_.elapsed() <= SettleMs && front_->isVisible() && front_->windowHandle() != watched) {
    // The raise waits for the next loop turn, after the other window's event; front_ is checked
    // again because it may be hidden or gone by then.
    QTimer::singleShot(0, this, [this] {
      if (front_ && front_->isVisible()) Raise(*front_);
    });
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace velmont
