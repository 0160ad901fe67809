// The window's "Save miniSEED" box over a real pseudo-terminal: checked at START, the samples the
// simulated logger sent are in the SDS archive under the working directory's archive/ after STOP,
// with the codes of station.txt; a station.txt with a bad code is refused naming the key.
#include "SimulatedDevice.h"  // before Qt's headers

#include <libmseed.h>

#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

using namespace velmont;
using namespace velmont::test;

namespace {

void WriteStationFile(const QTemporaryDir& dir, const std::string& text) {
  std::ofstream(dir.filePath("station.txt").toStdString()) << text;
}

}  // namespace

class SaveMiniSeedTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitutes(); }
  void checkedBoxWritesTheArchiveWithTheStationCodes();
  void badStationCodeIsRefusedNamingTheKey();
  void archiveWriteFailureIsShownAtOnceInRed();
};

void SaveMiniSeedTest::checkedBoxWritesTheArchiveWithTheStationCodes() {
  QTemporaryDir dir;
  WriteStationFile(dir, "* our station\nNET=ZZ\nSTA=ROOF1\n");
  PtyPair port;
  auto window = MakeWindow({port.Path()});
  window->State().WorkDir = dir.path().toStdString();
  window->show();
  QSignalSpy scanned(window.get(), &TVelmontForm::portScanFinished);
  QVERIFY(scanned.wait(2000));
  QCheckBox* box = window->Controls().SaveMseedCheckBox;
  QCOMPARE(box->text(), QStringLiteral("Save miniSEED"));
  QVERIFY(box->parentWidget() == window->Controls().SaveGroupBox);
  box->setChecked(true);

  sim::StreamGenerator device(DeviceConfig());
  std::int32_t sent = 0;
  RunDevice(*window, port, device, &sent);

  // 2024-07-16 is day 198; the short-period band code of 100/s is E.
  for (const char* chan : {"EHZ", "EHN", "EHE"}) {
    const QString file =
        dir.filePath(QStringLiteral("archive/2024/ZZ/ROOF1/%1.D/ZZ.ROOF1.00.%1.D.2024.198").arg(chan));
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    MSRecord* msr = nullptr;
    std::int64_t samples = 0;
    std::int64_t firstStart = -1;
    while (ms_readmsr(&msr, file.toLocal8Bit().constData(), 0, nullptr, nullptr, 1, 0, 0) == MS_NOERROR) {
      if (firstStart < 0) firstStart = msr->starttime;
      QCOMPARE(msr->reclen, 512);
      samples += msr->samplecnt;
    }
    ms_readmsr(&msr, nullptr, 0, nullptr, nullptr, 0, 0, 0);
    QCOMPARE(samples, static_cast<std::int64_t>(sent - 1));
    // The first sample is the first second mark, 12:00:00 UTC less the device's time shift.
    const std::int64_t mark = ms_time2hptime(2024, 198, 12, 0, 0, 0);
    QVERIFY2(firstStart < mark && firstStart > mark - 10000, qPrintable(QString::number(mark - firstStart)));
  }
}

void SaveMiniSeedTest::badStationCodeIsRefusedNamingTheKey() {
  QTemporaryDir dir;
  WriteStationFile(dir, "NET=TOOLONG\n");
  PtyPair port;
  auto window = MakeWindow({port.Path()});
  window->State().WorkDir = dir.path().toStdString();
  window->show();
  QSignalSpy scanned(window.get(), &TVelmontForm::portScanFinished);
  QVERIFY(scanned.wait(2000));
  window->Controls().SaveMseedCheckBox->setChecked(true);

  sim::SimConfig config = DeviceConfig();
  config.seconds = 3;
  sim::StreamGenerator device(config);
  std::int32_t sent = 0;
  RunDevice(*window, port, device, &sent);
  QVERIFY(window->ErrorBox() != nullptr);
  QVERIFY2(window->ErrorBox()->text().contains(QStringLiteral("NET")),
           qPrintable(window->ErrorBox()->text()));
  QVERIFY(!window->Controls().SaveMseedCheckBox->isChecked());
  QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("archive"))));
}

void SaveMiniSeedTest::archiveWriteFailureIsShownAtOnceInRed() {
  QTemporaryDir dir;
  // The year's directory cannot be made: a file stands in its place.
  QDir(dir.path()).mkpath(QStringLiteral("archive"));
  std::ofstream(dir.filePath(QStringLiteral("archive/2024")).toStdString()) << "in the way";
  PtyPair port;
  auto window = MakeWindow({port.Path()});
  window->State().WorkDir = dir.path().toStdString();
  window->show();
  QSignalSpy scanned(window.get(), &TVelmontForm::portScanFinished);
  QVERIFY(scanned.wait(2000));
  QCheckBox* box = window->Controls().SaveMseedCheckBox;
  box->setChecked(true);
  sim::SimConfig config = DeviceConfig();
  config.seconds = 8;
  sim::StreamGenerator device(config);
  std::int32_t sent = 0;
  RunDevice(*window, port, device, &sent);
  QVERIFY(window->ErrorBox() != nullptr);
  QVERIFY2(window->ErrorBox()->text().contains(QStringLiteral("archive/2024")),
           qPrintable(window->ErrorBox()->text()));
  QCOMPARE(box->palette().color(QPalette::Window), QColor(255, 0, 0));
  // The acquisition itself went on to the end.
  QCOMPARE(window->State().GoodBlockCount, sent - 1);
}

QTEST_MAIN(SaveMiniSeedTest)
#include "tst_SaveMiniSeed.moc"
