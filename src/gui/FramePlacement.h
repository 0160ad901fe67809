#pragma once
// Places a top-level window as a whole: its outer frame (title bar and borders included) at a
// given left/top with a given outer height. A window manager puts its frame around the window only
// after the window is mapped, and Qt learns the frame's size later still; until the frame is known
// and where it belongs, each change of the window's place or size is checked and the window placed
// again. Without a window manager there is no frame and the first placement holds.
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace velmont {

class FramePlacement : public QObject {
 public:
  explicit FramePlacement(QWidget& window);

  // The outer frame's top-left corner and height; the client area keeps its width.
  void Place(QPoint frameTopLeft, int frameHeight);

  // How long after Place a late frame is still corrected; later moves are the user's.
  static constexpr int SettleMs = 3000;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply();
  bool Holds() const;

  QPointer<QWidget> window_;
  QPoint topLeft_;
  int height_ = 0;
  bool pending_ = false;
  bool applying_ = false;
  QElapsedTimer since_;
};

}  // namespace velmont
