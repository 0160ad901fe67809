// What the window shows to the eye and the keyboard: control colours over the whole control,
// texts that fit their boxes, and the panels reached and pressed from the keyboard.
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QtTest>

#include "GuiTestSupport.h"
#include "PanelButton.h"

using namespace velmont;
using namespace velmont::test;

Q_DECLARE_METATYPE(velmont::Control)
Q_DECLARE_METATYPE(velmont::Rgb)

namespace {

// The share of a widget's pixels, as it paints itself, that have exactly this colour.
double ShareOf(QWidget& widget, Rgb colour) {
  const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(colour.r, colour.g, colour.b)) ++count;
  return static_cast<double>(count) / (image.width() * image.height());
}

}  // namespace

class WindowLookTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitutes(); }

  // A recording that could not be created shows "Save Stream" red; the colour must cover the
  // control, not a 1-pixel outline of its box.
  void checkBoxColourIsItsWholeBackground_data() {
    QTest::addColumn<Control>("control");
    QTest::addColumn<Rgb>("colour");
    QTest::newRow("Save Stream red") << Control::SaveStreamCheckBox << clRed;
    QTest::newRow("Ext. Header lime") << Control::LoadExtCheckBox << clLime;
    QTest::newRow("Ext. Header red") << Control::LoadExtCheckBox << clRed;
  }
  void checkBoxColourIsItsWholeBackground() {
    QFETCH(Control, control);
    QFETCH(Rgb, colour);
    auto window = MakeWindow();
    window->View().SetColour(control, colour);
    QVERIFY2(ShareOf(*window->View().Widget(control), colour) > 0.5, "the colour does not fill the box");
  }

  // Linux device names are longer than COM ports: the box shows the whole name.
  void portBoxShowsWholeDeviceNames_data() {
    QTest::addColumn<QString>("port");
    for (const char* name : {"/dev/ttyNOPE", "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/rfcomm0", "/dev/ttyS0"})
      QTest::newRow(name) << QString(name);
  }
  void portBoxShowsWholeDeviceNames() {
    QFETCH(QString, port);
    auto window = MakeWindow();
    QComboBox& box = *window->Controls().PortComboBox;
    ShowInBox(box, port);
    QLineEdit& edit = *box.lineEdit();
    const int room = edit.width() - 2 * 2;  // the edit field's own text margins
    QCOMPARE(box.toolTip(), port);          // longer names are read whole there
    QVERIFY2(edit.fontMetrics().horizontalAdvance(port) <= room,
             qPrintable(QString("%1 needs %2 pixels, the field has %3")
                            .arg(port)
                            .arg(edit.fontMetrics().horizontalAdvance(port))
                            .arg(room)));
  }

  // Error counts up to 7 digits stay apart from their captions ("Block Err5725" was unreadable).
  void errorCountsOfSevenDigitsStayReadable_data() {
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Block Err") << "BlockErrorLabel"
                               << "BlockErrorCaptionLabel";
    QTest::newRow("sps Err") << "spsErrorLabel"
                             << "spsErrorCaptionLabel";
    QTest::newRow("Sec Err") << "SecErrorLabel"
                             << "SecErrorCaptionLabel";
  }
  void errorCountsOfSevenDigitsStayReadable() {
    QFETCH(QString, count);
    QFETCH(QString, caption);
    auto window = MakeWindow();
    auto* number = window->findChild<QLabel*>(count);
    auto* text = window->findChild<QLabel*>(caption);
    QVERIFY(number != nullptr && text != nullptr);
    number->setText("9999999");
    const int numberLeft = number->geometry().right() - number->fontMetrics().horizontalAdvance("9999999");
    const int captionRight = text->geometry().left() + text->fontMetrics().horizontalAdvance(text->text());
    QVERIFY2(numberLeft >= number->geometry().left(), "7 digits do not fit the count");
    QVERIFY2(
        captionRight + 3 <= numberLeft,
        qPrintable(QString("caption ends at %1, 7 digits begin at %2").arg(captionRight).arg(numberLeft)));
    QVERIFY(number->geometry().right() <= number->parentWidget()->rect().right() - 2);  // inside the frame
  }

  // The wider error list leaves the channel labels their whole text, clear of the next group.
  void channelLabelsShowWhole() {
    auto window = MakeWindow();
    const QRect next = window->Controls().NoiseGroupBox->geometry();
    for (QLabel* label : {window->Controls().Ch1Label, window->Controls().Ch6Label}) {
      QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
               qPrintable(QString::number(label->fontMetrics().horizontalAdvance(label->text()))));
      QVERIFY(label->geometry().right() < next.left());
      QVERIFY(!label->geometry().intersects(window->Controls().ErrorGroupBox->geometry()));
    }
  }

  // Every check box shows its whole caption beside its indicator ("Save miniSE" was cut), inside
  // its group's frame.
  void checkBoxCaptionsShowWhole() {
    auto window = MakeWindow();
    const auto boxes = window->findChildren<QCheckBox*>();
    QVERIFY(boxes.size() >= 7);
    QStringList cut;
    for (QCheckBox* box : boxes) {
      QStyleOptionButton option;
      option.initFrom(box);
      option.text = box->text();
      const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
      const int needed = box->fontMetrics().boundingRect(box->text()).right() + 1;  // the last inked column
      if (needed > text.width())
        cut << QString("%1 needs %2 px, has %3").arg(box->objectName()).arg(needed).arg(text.width());
      const QRect frame = box->parentWidget()->rect().adjusted(1, 1, -1, -1);
      if (!frame.contains(box->geometry())) cut << box->objectName() + " leaves its group";
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
  }

  // START/STOP, zoom and amplitude: Tab reaches them, Space and Enter press them.
  void panelsPressedFromTheKeyboard_data() {
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("key");
    for (const char* name : {"StartPanel", "ZoomInPanel", "ZoomOutPanel", "IncAmpPanel", "DecAmpPanel"}) {
      QTest::newRow(qPrintable(QString(name) + " Space")) << name << int(Qt::Key_Space);
      QTest::newRow(qPrintable(QString(name) + " Enter")) << name << int(Qt::Key_Return);
    }
  }
  void panelsPressedFromTheKeyboard() {
    QFETCH(QString, panel);
    QFETCH(int, key);
    auto window = MakeWindow();
    auto* button = window->findChild<PanelButton*>(panel);
    QVERIFY(button != nullptr);
    button->setEnabled(true);
    QCOMPARE(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    QObject::disconnect(button, &PanelButton::clicked, nullptr, nullptr);  // the click itself is what counts
    QSignalSpy clicks(button, &PanelButton::clicked);
    QTest::keyClick(button, static_cast<Qt::Key>(key));
    QCOMPARE(clicks.count(), 1);
  }
};

QTEST_MAIN(WindowLookTest)
#include "tst_WindowLook.moc"
