#include "TVelmontBootForm.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QWindow>

#include "WindowFonts.h"

namespace velmont {

TVelmontBootForm::TVelmontBootForm(QWidget* parent) : QWidget(parent), placement_(*this) {
  ui_.setupUi(this);
  // No border icons: no system menu, no minimise, maximise or close button. Window managers give
  // every titled window their buttons, so the window has no frame from them and draws its own
  // caption bar, by which it is moved. It stays open once shown, until the program ends.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  caption_ = new QLabel(windowTitle(), this);
  caption_->setObjectName("BootCaptionLabel");
  caption_->setGeometry(0, 0, width(), CaptionHeight);
  caption_->setAlignment(Qt::AlignCenter);
  caption_->setFont(FontOf("MS Sans Serif", 13, true));
  caption_->setAutoFillBackground(true);
  QPalette bar = caption_->palette();
  bar.setColor(QPalette::Window, QColor(0, 0, 128));
  bar.setColor(QPalette::WindowText, Qt::white);
  caption_->setPalette(bar);
  caption_->installEventFilter(this);
  ui_.BootMemo->move(0, CaptionHeight);
  ui_.BootMemo->setFont(FontOf("Courier New", 12, true));
}

void TVelmontBootForm::Place(int left, int top, int height, int memoHeight) {
  ui_.BootMemo->resize(ui_.BootMemo->width(), memoHeight);
  placement_.Place(QPoint(left, top), height);
}

void TVelmontBootForm::CloseWithProgram() {
  programEnds_ = true;
  close();
}

// The window manager's close (Alt+F4 and the like) is refused: nothing hides the window again.
void TVelmontBootForm::closeEvent(QCloseEvent* event) {
  if (programEnds_)
    event->accept();
  else
    event->ignore();
}

// A press on the caption bar moves the window, as a title bar would.
bool TVelmontBootForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == caption_ && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && windowHandle() != nullptr) {
    windowHandle()->startSystemMove();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace velmont
