// "Ext. Header" at START, with and without config.txt in the working directory.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiTestSupport.h"

using namespace velmont;
using namespace velmont::test;

// Each slot builds its own window and temporary directory, so the two cases share only the font
// substitutes set once in initTestCase.
class ExtHeaderTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitutes(); }
  void configFileShownInTheBoxes();
  void missingConfigFileInRed();
};

namespace {
// The window lists only the test's pty and takes the temporary directory as its working directory,
// so config.txt is looked up there. It waits up to 2 s for the port scan, and Ext. Header is
// checked before any START.
std::unique_ptr<TVelmontForm> IdleWindow(const PtyPair& port, const QTemporaryDir& dir) {
  auto window = MakeWindow({port.Path()});
  window->State().WorkDir = dir.path().toStdString();
  window->show();
  QSignalSpy scanned(window.get(), &TVelmontForm::portScanFinished);
  scanned.wait(2000);
  window->Controls().LoadExtCheckBox->setChecked(true);
  return window;
}
}  // namespace

// The file has a comment line and LF endings. START must carry P_AMPL, CH_NUM and S_RATE into the
// gain, channel and rate boxes and into the state.
void ExtHeaderTest::configFileShownInTheBoxes() {
  QTemporaryDir dir;
  QFile config(dir.filePath("config.txt"));
  QVERIFY(config.open(QIODevice::WriteOnly));
  config.write("* settings of the field station\nP_AMPL=32\nCH_NUM=4\nS_RATE=500\n");
  config.close();
  PtyPair port;
  auto window = IdleWindow(port, dir);
  QVERIFY(window->ScanFinished());
  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);
  QCOMPARE(Colour(*window, Control::LoadExtCheckBox), clLime);
  QVERIFY(window->View().Checked(Control::LoadExtCheckBox));
  QCOMPARE(Shown(*window, Control::ChanComboBox), QString("4"));
  QCOMPARE(Shown(*window, Control::GainComboBox), QString("32"));
  QCOMPARE(Shown(*window, Control::SrateComboBox), QString("500"));
  QCOMPARE(window->State().ChannelCount, 4);
  QCOMPARE(window->State().SampleRate, 500);
  QCOMPARE(StatusText(*window), QString("  waiting for VORN... "));
  // The second click stops the acquisition, which the start caption returning confirms.
  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);
  QCOMPARE(Shown(*window, Control::StartPanel), Caption(StartCaption));
}

// No config.txt: the box unchecked and red, the red message for 2 s with a live window, then the
// connection with the window's own settings.
void ExtHeaderTest::missingConfigFileInRed() {
  QTemporaryDir dir;
  PtyPair port;
  auto window = IdleWindow(port, dir);
  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);
  QVERIFY(!window->View().Checked(Control::LoadExtCheckBox));
  QCOMPARE(Colour(*window, Control::LoadExtCheckBox), clRed);
  QCOMPARE(StatusText(*window), QString(" Ext. Header File missed; Screen Params loaded "));
  QCOMPARE(Colour(*window, Control::StatusBar), clRed);
  QCOMPARE(Shown(*window, Control::ChanComboBox), QString("3"));
  // The window answers during the pause: a zoom click lands at once.
  QTest::qWait(200);
  // ScreenSeconds already reads 4 right after the click while the missing-file message still
  // shows, so the pause leaves the event loop running.
  QTest::mouseClick(window->Controls().ZoomInPanel, Qt::LeftButton);
  QCOMPARE(window->State().ScreenSeconds, 4);
  QCOMPARE(StatusText(*window), QString(" Ext. Header File missed; Screen Params loaded "));
  // The pause ends by itself, and the waiting status must appear within 4 s of this point.
  QTRY_COMPARE_WITH_TIMEOUT(StatusText(*window), QString("  waiting for VORN... "), 4000);
  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);
  QCOMPARE(Shown(*window, Control::StartPanel), Caption(StartCaption));
}

// QTEST_MAIN supplies main, which creates the Qt application and runs every private slot in order.
QTEST_MAIN(ExtHeaderTest)
#include "tst_ExtHeader.moc"
