#include "QtView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>

#include "PlotImageWidget.h"
#include "WindowFront.h"

namespace velmont {

namespace {

// Device texts are 8-bit: one char per byte, shown as Latin-1.
QString FromDevice(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
std::string ToDevice(const QString& text) {
  return text.toLatin1().toStdString();
}

}  // namespace

void ShowInBox(QComboBox& box, const QString& text) {
  // A text that is one of the items selects it, so that the list opens on it.
  const int item = box.findText(text);
  if (item >= 0) box.setCurrentIndex(item);
  box.setEditText(text);
}

QtView::QtView(QWidget& mainWindow, QWidget& bootWindow, Canvas& canvas)
    : canvas_(canvas),
      front_(std::make_unique<WindowFront>(std::vector<QWidget*>{&mainWindow, &bootWindow})) {
  for (int i = 0; i < static_cast<int>(Control::Count_); ++i) {
    const auto c = static_cast<Control>(i);
    const QString name =
        QString::fromLatin1(ControlName(c).data(), static_cast<qsizetype>(ControlName(c).size()));
    QWidget* w = nullptr;
    if (c == Control::TVelmontForm)
      w = &mainWindow;
    else if (c == Control::TVelmontBootForm)
      w = &bootWindow;
    else if (c == Control::BootMemo)
      w = bootWindow.findChild<QWidget*>(name);
    else
      w = mainWindow.findChild<QWidget*>(name);
    Q_ASSERT_X(w != nullptr, "QtView", qPrintable(name));
    widgets_[static_cast<std::size_t>(i)] = w;
  }
}

QWidget* QtView::Widget(Control c) const {
  return widgets_.at(static_cast<std::size_t>(c));
}

void QtView::SetText(Control c, const std::string& text) {
  QWidget* w = Widget(c);
  const QString t = FromDevice(text);
  if (auto* status = qobject_cast<QStatusBar*>(w)) {
    // The bar's one text: a hint replaces it when the pointer moves onto a control, as set texts do.
    if (t.isEmpty())
      status->clearMessage();
    else
      status->showMessage(t);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(t);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    ShowInBox(*combo, t);
  } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
    box->setText(t);
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(t);
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
    memo->setPlainText(t);
  } else if (w->isWindow()) {
    w->setWindowTitle(t);
  }
}

void QtView::SetColour(Control c, Rgb colour) {
  QWidget* w = Widget(c);
  QPalette palette = w->palette();
  // The colour is the control's whole background: a check box fills with its button colour, so
  // that role takes it too (the window colour alone tints only the box's outline).
  palette.setColor(QPalette::Window, QColor(colour.r, colour.g, colour.b));
  palette.setColor(w->backgroundRole(), QColor(colour.r, colour.g, colour.b));
  w->setPalette(palette);
  w->setAutoFillBackground(true);
}

Rgb BackgroundOf(const QWidget& widget) {
  const QColor c = widget.palette().color(QPalette::Window);
  return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
             static_cast<std::uint8_t>(c.blue())};
}

void QtView::SetChecked(Control c, bool checked) {
  if (auto* box = qobject_cast<QCheckBox*>(Widget(c))) box->setChecked(checked);
}

void QtView::SetEnabled(Control c, bool enabled) {
  Widget(c)->setEnabled(enabled);
}

void QtView::AppendLine(Control memo, const std::string& line) {
  auto* edit = qobject_cast<QPlainTextEdit*>(Widget(memo));
  if (edit == nullptr) return;
  // A boot line keeps the carriage return that ended it; the memo shows it as the line's end, not
  // as an empty line of its own (the text box would otherwise break the line there).
  QString text = FromDevice(line);
  while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n'))) text.chop(1);
  edit->appendPlainText(text);
}

void QtView::SetVisible(Control window, bool visible) {
  QWidget* w = Widget(window);
  if (!visible) {
    w->hide();
    return;
  }
  front_->BringToFront(*w);
}

void QtView::SetHint(Control c, const std::string& hint) {
  QWidget* w = Widget(c);
  w->setStatusTip(FromDevice(hint));
  // Only "High Pass" shows its hint as a tooltip as well.
  if (c == Control::FilterCheckBox) w->setToolTip(FromDevice(hint));
}

// The controls repaint themselves when their texts and colours change; the plot image is drawn
// behind the widget's back, so its widget is told. It paints at its next frame (at most one paint
// per frame interval, however many seconds and requests a fast stream brings).
void QtView::Repaint() {
  if (auto* plot = qobject_cast<PlotImageWidget*>(Widget(Control::PlotImage))) plot->MarkDirty();
}

std::string QtView::Text(Control c) const {
  QWidget* w = Widget(c);
  if (auto* status = qobject_cast<QStatusBar*>(w)) return ToDevice(status->currentMessage());
  if (auto* label = qobject_cast<QLabel*>(w)) return ToDevice(label->text());
  if (auto* combo = qobject_cast<QComboBox*>(w)) return ToDevice(combo->currentText());
  if (auto* box = qobject_cast<QCheckBox*>(w)) return ToDevice(box->text());
  if (auto* group = qobject_cast<QGroupBox*>(w)) return ToDevice(group->title());
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) return ToDevice(memo->toPlainText());
  return ToDevice(w->windowTitle());
}

bool QtView::Checked(Control c) const {
  auto* box = qobject_cast<QCheckBox*>(Widget(c));
  return box != nullptr && box->isChecked();
}

}  // namespace velmont
