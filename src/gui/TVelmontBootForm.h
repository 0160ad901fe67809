#pragma once
// The boot window: the device's boot messages and each received header, one line each.
#include <QLabel>
#include <QWidget>

#include "FramePlacement.h"
#include "ui_TVelmontBootForm.h"

namespace velmont {

class TVelmontBootForm : public QWidget {
  Q_OBJECT
 public:
  explicit TVelmontBootForm(QWidget* parent = nullptr);

  QPlainTextEdit* BootMemo() const { return ui_.BootMemo; }
  QLabel* Caption() const { return caption_; }
  // Left/top of the window, its height and the memo's height (SetSize).
  void Place(int left, int top, int height, int memoHeight);
  // The program ends: the window goes with it (the user cannot close it).
  void CloseWithProgram();

  static constexpr int CaptionHeight = 20;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Ui::TVelmontBootForm ui_;
  QLabel* caption_ = nullptr;
  FramePlacement placement_;
  bool programEnds_ = false;
};

}  // namespace velmont
