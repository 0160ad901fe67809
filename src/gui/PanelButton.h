#pragma once
// A panel used as a button (START/STOP, zoom, amplitude): a raised panel with a centred caption
// and its own background colour that reports a click with the left mouse button, or with Space or
// Enter while it has the keyboard focus (Tab reaches it; a dotted rectangle shows the focus).
#include <QLabel>

namespace velmont {

class PanelButton : public QLabel {
  Q_OBJECT
 public:
  explicit PanelButton(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool pressed_ = false;
};

}  // namespace velmont
