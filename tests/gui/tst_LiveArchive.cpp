// The window's SeedLink server and its "Save miniSEED" box together, over a real pseudo-terminal:
// slinktool, connected before START, saves exactly the records the SDS archive holds after STOP.
#include "SimulatedDevice.h"  // before Qt's headers

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>

#include "LiveSupport.h"

using namespace velmont;
using namespace velmont::test;

class LiveArchiveTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitutes(); }
  void seedLinkClientGetsTheArchivesRecords();
};

void LiveArchiveTest::seedLinkClientGetsTheArchivesRecords() {
  if (!live::PeersBuilt()) QSKIP("the reference peers are not built");
  QTemporaryDir dir;
  const quint16 port = live::FreePort();
  const QString address = QString("127.0.0.1:%1").arg(port);
  std::ofstream(dir.filePath("station.txt").toStdString())
      << "NET=ZZ\nSTA=ROOF1\nSEEDLINK=" << address.toStdString() << "\n";
  PtyPair line;
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());  // the live outputs read station.txt from the working directory
  auto window = MakeWindow({line.Path()});
  QDir::setCurrent(before);
  window->State().WorkDir = dir.path().toStdString();
  window->show();
  QSignalSpy scanned(window.get(), &TVelmontForm::portScanFinished);
  QVERIFY(scanned.wait(2000));
  window->Controls().SaveMseedCheckBox->setChecked(true);

  live::Peer slinktool(live::PeerProgram("slinktool"), {"-o", dir.filePath("live.mseed"), address});
  QTRY_VERIFY_WITH_TIMEOUT(window->Controls().StatusBar->toolTip().contains("1 client(s)"), 10000);
  sim::StreamGenerator device(DeviceConfig());
  std::int32_t sent = 0;
  RunDevice(*window, line, device, &sent);

  const auto archive = live::ArchiveByStream(dir.filePath("archive"));
  QCOMPARE(archive.size(), std::size_t{3});
  std::size_t archived = 0;
  for (const auto& [stream, records] : archive) archived += records.size();
  QTRY_VERIFY_WITH_TIMEOUT(live::ReadAll(dir.filePath("live.mseed").toStdString()).size() >= archived, 10000);
  slinktool.Terminate();
  QVERIFY(live::ByStream(live::ReadAll(dir.filePath("live.mseed").toStdString())) == archive);
}

QTEST_MAIN(LiveArchiveTest)
#include "tst_LiveArchive.moc"
