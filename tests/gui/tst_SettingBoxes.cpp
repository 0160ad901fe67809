// The window's setting controls. The four setting boxes: items chosen, values typed (blanks, sign, "$" and
// "0x"), texts refused with the error message while the setting keeps its value, and texts the program sets
// itself; the "High Pass" and "RST Offset" boxes; the zoom and amplitude panels.
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "GuiTestSupport.h"

using namespace velmont;
using namespace velmont::test;

Q_DECLARE_METATYPE(velmont::Control)

namespace {

std::int32_t Setting(TVelmontForm& w, Control box) {
  switch (box) {
    case Control::BaudComboBox:
      return w.State().BaudRate;
    case Control::ChanComboBox:
      return w.State().ChannelCount;
    case Control::SrateComboBox:
      return w.State().SampleRate;
    case Control::GainComboBox:
      return w.State().Gain;
    default:
      return -1;
  }
}

QComboBox* Box(TVelmontForm& w, Control c) {
  return qobject_cast<QComboBox*>(w.View().Widget(c));
}

// The user's edit that leaves `text` in the box (a paste over the whole text).
void Edit(QComboBox* box, const QString& text) {
  box->lineEdit()->setText(text);
  emit box->lineEdit()->textEdited(text);
}

}  // namespace

class SettingBoxesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitutes(); }
  void typedText_data();
  void typedText();
  void typingKeyByKey();
  void choosingAnItem();
  void textsSetByTheProgramChangeNothing();
  void highPassAndOffsetBoxes();
  void zoomAndAmplitudePanels();
};

void SettingBoxesTest::typedText_data() {
  QTest::addColumn<Control>("box");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("expected");  // the setting afterwards
  QTest::addColumn<bool>("refused");

  // clang-format off
  QTest::newRow("rate not in the list is taken") << Control::SrateComboBox << "300" << 300 << false;
  QTest::newRow("leading blanks skipped") << Control::GainComboBox << "  32" << 32 << false;
  QTest::newRow("plus sign") << Control::ChanComboBox << "+5" << 5 << false;
  QTest::newRow("dollar hex") << Control::GainComboBox << "$40" << 64 << false;
  QTest::newRow("0x hex") << Control::SrateComboBox << "0x3E8" << 1000 << false;
  QTest::newRow("negative gain is used unchanged") << Control::GainComboBox << "-8" << -8 << false;
  QTest::newRow("baud typed") << Control::BaudComboBox << "921600" << 921600 << false;
  QTest::newRow("letter refused") << Control::GainComboBox << "x" << 16 << true;
  QTest::newRow("trailing blank refused") << Control::GainComboBox << "32 " << 16 << true;
  QTest::newRow("empty refused") << Control::SrateComboBox << "" << 100 << true;
  QTest::newRow("blank only refused") << Control::ChanComboBox << "  " << 3 << true;
  QTest::newRow("digits then letter refused") << Control::BaudComboBox << "4608oo" << 460800 << true;
  QTest::newRow("too large for 32 bits refused") << Control::BaudComboBox << "99999999999" << 460800 << true;
  QTest::newRow("sign alone refused") << Control::SrateComboBox << "-" << 100 << true;
  // The rest of the system works with 1 to 6 channels and 1 to 4000 samples per second.
  QTest::newRow("7 channels refused") << Control::ChanComboBox << "7" << 3 << true;
  QTest::newRow("0 channels refused") << Control::ChanComboBox << "0" << 3 << true;
  QTest::newRow("rate above 4000 refused") << Control::SrateComboBox << "4001" << 100 << true;
  QTest::newRow("rate 0 refused") << Control::SrateComboBox << "0" << 100 << true;
  QTest::newRow("rate 4000 taken") << Control::SrateComboBox << "4000" << 4000 << false;
  // clang-format on
}

void SettingBoxesTest::typedText() {
  QFETCH(Control, box);
  QFETCH(QString, text);
  QFETCH(int, expected);
  QFETCH(bool, refused);
  auto window = MakeWindow();
  window->show();
  Edit(Box(*window, box), text);
  QCOMPARE(Setting(*window, box), expected);
  QMessageBox* error = window->ErrorBox();
  QCOMPARE(error != nullptr && error->isVisible(), refused);
  if (refused) QVERIFY2(error->text().contains("'" + text + "'"), qPrintable(error->text()));
}

// Each key is a change: the value follows the text as it grows.
void SettingBoxesTest::typingKeyByKey() {
  auto window = MakeWindow();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  QLineEdit* edit = Box(*window, Control::SrateComboBox)->lineEdit();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "250");
  QCOMPARE(window->State().SampleRate, 250);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QCOMPARE(window->State().SampleRate, 25);
}

void SettingBoxesTest::choosingAnItem() {
  auto window = MakeWindow();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  QComboBox* chan = Box(*window, Control::ChanComboBox);
  chan->setFocus();
  // Down from "3" chooses the next item, as a choice from the list does.
  QTest::keyClick(chan, Qt::Key_Down);
  QCOMPARE(chan->currentText(), QString("4"));
  QCOMPARE(window->State().ChannelCount, 4);
  emit chan->textActivated("6");
  QCOMPARE(window->State().ChannelCount, 6);
  emit Box(*window, Control::GainComboBox)->textActivated("128");
  QCOMPARE(window->State().Gain, 128);
  emit Box(*window, Control::BaudComboBox)->textActivated("115200");
  QCOMPARE(window->State().BaudRate, 115200);
  QVERIFY(window->ErrorBox() == nullptr);
}

// A header or config.txt shows its values in the boxes: that is no change by the user.
void SettingBoxesTest::textsSetByTheProgramChangeNothing() {
  auto window = MakeWindow();
  window->View().SetText(Control::GainComboBox, "64");
  window->View().SetText(Control::ChanComboBox, "abc");
  QCOMPARE(window->State().Gain, 16);
  QCOMPARE(window->State().ChannelCount, 3);
  QCOMPARE(Shown(*window, Control::GainComboBox), QString("64"));
  QVERIFY(window->ErrorBox() == nullptr);
}

// The two boxes that act at once: "High Pass" unchecks and disables "RST Offset", and back.
void SettingBoxesTest::highPassAndOffsetBoxes() {
  auto window = MakeWindow();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  QCheckBox* filter = window->Controls().FilterCheckBox;
  QCheckBox* offset = window->Controls().OffsetCheckBox;
  QTest::mouseClick(filter, Qt::LeftButton);
  QVERIFY(window->State().HighPassOn);
  QVERIFY(!offset->isChecked());
  QVERIFY(!offset->isEnabled());
  QVERIFY(!window->State().ResetOffset);
  QTest::mouseClick(filter, Qt::LeftButton);
  QVERIFY(!window->State().HighPassOn);
  QVERIFY(offset->isChecked());
  QVERIFY(offset->isEnabled());
  QVERIFY(window->State().ResetOffset);
  QTest::mouseClick(offset, Qt::LeftButton);
  QVERIFY(!window->State().ResetOffset);
}

void SettingBoxesTest::zoomAndAmplitudePanels() {
  auto window = MakeWindow();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  window->State().AmplitudeScale = {0, 10, 10, 10, 10, 10, 10};
  QTest::mouseClick(window->Controls().ZoomOutPanel, Qt::LeftButton);
  QCOMPARE(window->State().ScreenSeconds, 16);
  QTest::mouseClick(window->Controls().ZoomInPanel, Qt::LeftButton);
  QCOMPARE(window->State().ScreenSeconds, 8);
  QTest::mouseClick(window->Controls().DecAmpPanel, Qt::LeftButton);
  QCOMPARE(window->State().AmplitudeScale[1], 40);
  QTest::mouseClick(window->Controls().IncAmpPanel, Qt::LeftButton);
  QCOMPARE(window->State().AmplitudeScale[3], 10);
  // A press that leaves the panel before the release is no click.
  QTest::mousePress(window->Controls().ZoomInPanel, Qt::LeftButton);
  QTest::mouseRelease(window->Controls().ZoomInPanel, Qt::LeftButton, {}, QPoint(-5, -5));
  QCOMPARE(window->State().ScreenSeconds, 8);
}

QTEST_MAIN(SettingBoxesTest)
#include "tst_SettingBoxes.moc"
