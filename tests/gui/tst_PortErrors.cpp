// A port that cannot be opened and a port lost in the middle of a recording: the system's message
// in red, the window idle again, and nothing received lost.
#include "StreamGenerator.h"  // before Qt's headers (a field named "signals")

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiTestSupport.h"

using namespace velmont;
using namespace velmont::test;

namespace {
// Checks shared by both tests. START is shown in aqua and enabled, the setting and group controls
// are enabled again, and the driver has stopped. A failed check here returns only from this
// helper; the test is marked failed but the caller goes on.
void ExpectIdle(TVelmontForm& w) {
  QCOMPARE(Shown(w, Control::StartPanel), Caption(StartCaption));
  QCOMPARE(Colour(w, Control::StartPanel), clAqua);
  QVERIFY(Enabled(w, Control::StartPanel));
  for (const Control c : {Control::BaudComboBox, Control::PortComboBox, Control::TypeGroupBox,
                          Control::SaveGroupBox, Control::LoadGroupBox, Control::AutoScaleCheckBox})
    QVERIFY2(Enabled(w, c), ControlName(c).data());
  QVERIFY(!w.Driver().Running());
}
}  // namespace

class PortErrorsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitutes(); }
  void portThatCannotBeOpened();
  void portLostWhileRecording();
};

void PortErrorsTest::portThatCannotBeOpened() {
  auto window = MakeWindow();
  window->show();
  QSignalSpy scanned(window.get(), &TVelmontForm::portScanFinished);
  QVERIFY(scanned.wait(2000));
  // The spy is made before the click so the acquisitionFinished emitted after it is recorded.
  QSignalSpy finished(window.get(), &TVelmontForm::acquisitionFinished);
  window->Controls().PortComboBox->setEditText("/dev/ttyNoSuchPort7");
  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);
  QTRY_COMPARE(finished.size(), 1);
  // Argument 0 of acquisitionFinished is the success flag and argument 1 the message. The message
  // must name the port and carry the system's text, compared without regard to case.
  QCOMPARE(finished.at(0).at(0).toBool(), false);
  const QString message = finished.at(0).at(1).toString();
  QVERIFY2(message.contains("ttyNoSuchPort7") && message.contains("No such file", Qt::CaseInsensitive),
           qPrintable(message));
  ExpectIdle(*window);
  // The same message appears in three places: the status bar, coloured red, and a visible error
  // box.
  QCOMPARE(StatusText(*window), message);
  QCOMPARE(Colour(*window, Control::StatusBar), clRed);
  QVERIFY(window->ErrorBox() != nullptr && window->ErrorBox()->isVisible());
  QCOMPARE(window->ErrorBox()->text(), message);
}

void PortErrorsTest::portLostWhileRecording() {
  QTemporaryDir dir;
  auto port = std::make_unique<PtyPair>();
  auto window = MakeWindow({port->Path()});
  // The recording goes into the temporary directory that the later check lists.
  window->State().WorkDir = dir.path().toStdString();
  window->show();
  QSignalSpy scanned(window.get(), &TVelmontForm::portScanFinished);
  QVERIFY(scanned.wait(2000));
  window->Controls().SaveStreamCheckBox->setChecked(true);
  QSignalSpy finished(window.get(), &TVelmontForm::acquisitionFinished);
  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);

  // The device number "023" becomes the recording's file suffix that the later filter looks for.
  // The start time is GPS seconds, with the configured leap seconds added.
  sim::SimConfig config;
  config.deviceNumber = "023";
  config.startGpsSeconds = sim::GpsSecondsFromCivil(2024, 7, 16, 12, 0, 0) + config.leapSeconds;
  sim::StreamGenerator device(config);
  std::vector<std::uint8_t> bytes;
  // Preamble and two seconds of samples are written together to the pseudo-terminal.
  device.Preamble(bytes);
  device.AppendSecond(bytes);
  device.AppendSecond(bytes);
  port->Write(bytes);
  // A non-empty GPS label shows that the data was decoded, so the hang-up falls inside a running
  // recording.
  QTRY_VERIFY_WITH_TIMEOUT(!Shown(*window, Control::GPSLabel).isEmpty(), 8000);
  port->HangUp();

  QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
  QCOMPARE(finished.at(0).at(0).toBool(), false);
  ExpectIdle(*window);
  QCOMPARE(Colour(*window, Control::StatusBar), clRed);
  QCOMPARE(StatusText(*window), finished.at(0).at(1).toString());
  // The recording is finished as at STOP: renamed, with the header in front and the end marker.
  const QStringList recordings =
      QDir(dir.path()).entryList(QDir::Files).filter(QRegularExpression("\\.023$"));
  // There must be exactly one file ending in ".023".
  QCOMPARE(recordings.size(), 1);
  QFile recording(dir.filePath(recordings.first()));
  QVERIFY(recording.open(QIODevice::ReadOnly));
  const QByteArray recorded = recording.readAll();
  QCOMPARE(static_cast<std::uint8_t>(recorded.at(0)), std::uint8_t{0xF0});
  QCOMPARE(static_cast<std::uint8_t>(recorded.back()), std::uint8_t{0xEF});
  QVERIFY(recorded.size() > 100 * 13);
}

QTEST_MAIN(PortErrorsTest)
#include "tst_PortErrors.moc"
