#include "TVelmontBootForm.h"

#include "WindowFonts.h"

namespace velmont {

TVelmontBootForm::TVelmontBootForm(QWidget* parent) : QWidget(parent) {
  ui_.setupUi(this);
  // No border icons: no system menu, no minimise, maximise or close button. The window stays
  // open once shown, until the program ends.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui_.BootMemo->setFont(FontOf("Courier New", 12, true));
}

void TVelmontBootForm::Place(int left, int top, int height, int memoHeight) {
  ui_.BootMemo->resize(ui_.BootMemo->width(), memoHeight);
  move(left, top);
  resize(width(), height);
}

}  // namespace velmont
