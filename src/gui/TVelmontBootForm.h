#pragma once
// The boot window: the device's boot messages and each received header, one line each.
#include <QWidget>

#include "ui_TVelmontBootForm.h"

namespace velmont {

class TVelmontBootForm : public QWidget {
  Q_OBJECT
 public:
  explicit TVelmontBootForm(QWidget* parent = nullptr);

  QPlainTextEdit* BootMemo() const { return ui_.BootMemo; }
  // Left/top of the window, its height and the memo's height (SetSize).
  void Place(int left, int top, int height, int memoHeight);

 private:
  Ui::TVelmontBootForm ui_;
};

}  // namespace velmont
