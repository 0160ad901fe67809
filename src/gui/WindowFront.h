#pragma once
// Brings one of the program's top-level windows to the front and keeps it there against a window
// shown just before it: a window manager maps (and may focus and raise) a newly shown window some
// time after the program asked for it, which would bury the window asked for last. For a short
// while after a request, a late appearance or activation of another window of the program puts the
// requested window in front again.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace velmont {

class WindowFront : public QObject {
 public:
  explicit WindowFront(std::vector<QWidget*> windows, QObject* parent = nullptr);

  // Shows the window, raises it and gives it the focus.
  void BringToFront(QWidget& window);

  static constexpr int SettleMs = 1500;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Watch(QWidget& window);

  std::vector<QPointer<QWidget>> windows_;
  QPointer<QWidget> front_;
  QElapsedTimer since_;
};

}  // namespace velmont
