// START and STOP over a real pseudo-terminal fed with the simulated logger's stream: the controls,
// the status texts, the counts and labels, the boot window, the finished recording, and a second
// START.
#include "DeviceTexts.h"  // the simulator's headers come before Qt's (a field named "signals")
#include "SimulatedDevice.h"
#include "StreamGenerator.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiTestSupport.h"

using namespace velmont;
using namespace velmont::test;

namespace {

// The device's power-up and `seconds` seconds of its stream.
std::vector<std::uint8_t> DeviceStream(sim::StreamGenerator& device, int seconds, bool preamble) {
  std::vector<std::uint8_t> bytes;
  if (preamble) device.Preamble(bytes);
  for (int i = 0; i < seconds; ++i) device.AppendSecond(bytes);
  return bytes;
}

QStringList ExpectedMemo(const sim::SimConfig& config) {
  QStringList lines;
  for (const std::string& line : sim::BootLines(config)) lines << QString::fromStdString(line);
  const std::string record = sim::BuildHeaderRecord(config, config.startGpsSeconds);
  const QStringList pairs = QString::fromStdString(record).split(';');
  lines << pairs.mid(0, pairs.size() - 1);  // text after the last ";" is not listed
  return lines;
}

QStringList MemoLines(TVelmontForm& w) {
  return w.BootForm().BootMemo()->toPlainText().split('\n');
}

const std::vector<Control> kSettingControls = {
    Control::BaudComboBox, Control::PortComboBox, Control::TypeGroupBox, Control::SrateGroupBox,
    Control::GainGroupBox, Control::SaveGroupBox, Control::LoadGroupBox, Control::AutoScaleCheckBox};
const std::vector<Control> kLiveControls = {Control::OffsetCheckBox, Control::FilterCheckBox,
                                            Control::ZoomInPanel,    Control::ZoomOutPanel,
                                            Control::IncAmpPanel,    Control::DecAmpPanel};

}  // namespace

class StartStopTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitutes(); }
  void startStreamStopAndStartAgain();
  void stopWhileWaitingForTheDevice();
  void closingWhileRunningFinishesTheRecording();
};

void StartStopTest::startStreamStopAndStartAgain() {
  QTemporaryDir dir;
  PtyPair port;
  auto window = MakeWindow({port.Path()});
  window->State().WorkDir = dir.path().toStdString();
  window->show();
  QSignalSpy scanned(window.get(), &TVelmontForm::portScanFinished);
  QVERIFY(scanned.wait(2000));
  QCOMPARE(Shown(*window, Control::PortComboBox), port.Name());
  window->Controls().SaveStreamCheckBox->setChecked(true);
  QSignalSpy statuses(window->Controls().StatusBar, &QStatusBar::messageChanged);

  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);
  QCOMPARE(Shown(*window, Control::StartPanel), Caption(StopCaption));
  QCOMPARE(Colour(*window, Control::StartPanel), clYellow);
  QVERIFY(Enabled(*window, Control::StartPanel));
  for (const Control c : kSettingControls) QVERIFY2(!Enabled(*window, c), ControlName(c).data());
  for (const Control c : kLiveControls) QVERIFY2(Enabled(*window, c), ControlName(c).data());
  QCOMPARE(StatusText(*window), QString("  waiting for VORN... "));
  QCOMPARE(Colour(*window, Control::StatusBar), clSilver);

  const sim::SimConfig config = DeviceConfig(30);
  sim::StreamGenerator device(config);
  port.Write(DeviceStream(device, 3, true));
  // The header pause (1 s) holds the stream back, the window stays live meanwhile.
  QTRY_VERIFY_WITH_TIMEOUT(!Shown(*window, Control::GPSLabel).isEmpty(), 8000);
  QTRY_VERIFY_WITH_TIMEOUT(!Shown(*window, Control::ShiftValLabel).isEmpty(), 8000);
  QCOMPARE(Shown(*window, Control::DevNoLabel), QString("017"));
  // No framing error. (The first second mark after START compares the GPS seconds with those of
  // no GPS block at all, so "Sec Err" may count that one.)
  QCOMPARE(Shown(*window, Control::BlockErrorLabel), QString("0"));
  QCOMPARE(window->State().BlockErrorCount, 0);
  QVERIFY(window->State().GoodBlockCount > 0);
  QCOMPARE(Colour(*window, Control::LoadExtCheckBox), clLime);

  QStringList seen;
  for (const auto& args : statuses) seen << args.at(0).toString();
  seen.removeAll(QString());
  seen.removeDuplicates();
  QCOMPARE(seen.mid(0, 3),
           (QStringList{"  waiting for VORN... ", "  Connected to VORN ... ", " VORN Header received "}));
  QVERIFY(window->BootForm().isVisible());
  QCOMPARE(MemoLines(*window), ExpectedMemo(config));

  // Some more seconds, so that a screen (8 s) is not needed for the counts to move on.
  port.Write(DeviceStream(device, 2, false));
  QTest::qWait(300);
  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);
  QCOMPARE(Shown(*window, Control::StartPanel), Caption(StartCaption));
  QCOMPARE(Colour(*window, Control::StartPanel), clAqua);
  QCOMPARE(StatusText(*window), QString("  Check Port No."));
  QCOMPARE(Colour(*window, Control::StatusBar), clYellow);
  for (const Control c : kSettingControls) QVERIFY2(Enabled(*window, c), ControlName(c).data());
  QVERIFY(!window->Driver().Running());

  // The recording is finished and renamed after its start (month, day, hour, minute) and device.
  const QStringList files = QDir(dir.path()).entryList(QDir::Files);
  QVERIFY2(!files.contains("streamdat.bin"), qPrintable(files.join(',')));
  const QStringList recordings = files.filter(QRegularExpression("\\.017$"));
  QCOMPARE(recordings.size(), 1);
  QFile recording(dir.filePath(recordings.first()));
  QVERIFY(recording.open(QIODevice::ReadOnly));
  const QByteArray bytes = recording.readAll();
  QVERIFY(bytes.size() > 5 * 3 * 13);
  QCOMPARE(static_cast<std::uint8_t>(bytes.at(0)), std::uint8_t{0xF0});
  QCOMPARE(static_cast<std::uint8_t>(bytes.back()), std::uint8_t{0xEF});

  // A second START resets counters and labels and keeps the zoom level; the memo keeps its lines.
  QTest::mouseClick(window->Controls().ZoomInPanel, Qt::LeftButton);
  QCOMPARE(window->State().ScreenSeconds, 4);
  const qsizetype memoLines = MemoLines(*window).size();
  window->Controls().SaveStreamCheckBox->setChecked(false);
  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);
  QCOMPARE(Shown(*window, Control::StartPanel), Caption(StopCaption));
  QCOMPARE(window->State().ScreenSeconds, 4);
  QCOMPARE(window->State().GoodBlockCount, 0);
  for (const Control c : {Control::BlockErrorLabel, Control::spsErrorLabel, Control::SecErrorLabel})
    QCOMPARE(Shown(*window, c), QString("0"));
  for (int k = 1; k <= 6; ++k) {
    QVERIFY(Shown(*window, NoiseLabel(k)).isEmpty());
    QVERIFY(Shown(*window, VoltLabel(k)).isEmpty());
    QVERIFY(Shown(*window, OffsetLabel(k)).isEmpty());
  }
  QVERIFY(Shown(*window, Control::GPSLabel).isEmpty());
  QVERIFY(Shown(*window, Control::ShiftValLabel).isEmpty());
  QCOMPARE(MemoLines(*window).size(), memoLines);
  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);
  QCOMPARE(Shown(*window, Control::StartPanel), Caption(StartCaption));
}

// STOP before the device has said anything: idle at once, the empty recording keeps its name.
void StartStopTest::stopWhileWaitingForTheDevice() {
  QTemporaryDir dir;
  PtyPair port;
  auto window = MakeWindow({port.Path()});
  window->State().WorkDir = dir.path().toStdString();
  window->show();
  QSignalSpy scanned(window.get(), &TVelmontForm::portScanFinished);
  QVERIFY(scanned.wait(2000));
  window->Controls().SaveStreamCheckBox->setChecked(true);
  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);
  QCOMPARE(StatusText(*window), QString("  waiting for VORN... "));
  QTest::qWait(100);
  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);
  QCOMPARE(Shown(*window, Control::StartPanel), Caption(StartCaption));
  QVERIFY(!window->Driver().Running());
  QVERIFY(QFile::exists(dir.filePath("streamdat.bin")));
}

// Closing the window while it records acts as STOP: the recording is finished before the end.
void StartStopTest::closingWhileRunningFinishesTheRecording() {
  QTemporaryDir dir;
  PtyPair port;
  auto window = MakeWindow({port.Path()});
  window->State().WorkDir = dir.path().toStdString();
  window->show();
  QSignalSpy scanned(window.get(), &TVelmontForm::portScanFinished);
  QVERIFY(scanned.wait(2000));
  window->Controls().SaveStreamCheckBox->setChecked(true);
  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);
  const sim::SimConfig config = DeviceConfig(30);
  sim::StreamGenerator device(config);
  port.Write(DeviceStream(device, 2, true));
  QTRY_VERIFY_WITH_TIMEOUT(!Shown(*window, Control::GPSLabel).isEmpty(), 8000);
  QVERIFY(window->close());
  QVERIFY(!window->Driver().Running());
  const QStringList recordings =
      QDir(dir.path()).entryList(QDir::Files).filter(QRegularExpression("\\.017$"));
  QCOMPARE(recordings.size(), 1);
}

QTEST_MAIN(StartStopTest)
#include "tst_StartStop.moc"
