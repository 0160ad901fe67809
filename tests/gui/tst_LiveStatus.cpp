// The live outputs in the window: station.txt asks for a SeedLink server, and the status bar's
// tooltip (not its text, not the layout) tells how many clients are connected.
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiTestSupport.h"

using namespace velmont;
using namespace velmont::test;

// QTest runs initTestCase once before the other private slots, then each test slot in the order
// declared.
class LiveStatusTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitutes(); }
  void noStationFileNoTooltip();
  void seedLinkClientsInTheTooltip();
};

void LiveStatusTest::noStationFileNoTooltip() {
  QTemporaryDir dir;
  // The current directory is the empty temporary directory only while the window is made, and is
  // restored at once so later code runs where it did.
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());
  auto window = MakeWindow();
  QDir::setCurrent(before);
  QCOMPARE(window->Controls().StatusBar->toolTip(), QString());
}

void LiveStatusTest::seedLinkClientsInTheTooltip() {
  QTemporaryDir dir;
  quint16 port = 0;
  {
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  QFile station(dir.filePath("station.txt"));
  QVERIFY(station.open(QIODevice::WriteOnly));
  station.write(QString("* live outputs\nSEEDLINK=127.0.0.1:%1\n").arg(port).toUtf8());
  station.close();
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());
  auto window = MakeWindow();
  QDir::setCurrent(before);
  window->show();
  const QString address = QString("SeedLink 127.0.0.1:%1: ").arg(port);
  QTRY_VERIFY_WITH_TIMEOUT(window->Controls().StatusBar->toolTip().startsWith(address + "0 client(s)"), 3000);
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, port);
  QVERIFY(client.waitForConnected(3000));
  QTRY_VERIFY_WITH_TIMEOUT(window->Controls().StatusBar->toolTip().startsWith(address + "1 client(s)"), 3000);
  QVERIFY(!window->Controls().StatusBar->currentMessage().contains("SeedLink"));
}

QTEST_MAIN(LiveStatusTest)
#include "tst_LiveStatus.moc"
