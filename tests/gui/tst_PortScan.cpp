// The start-up scan over a substitutable port list of real pseudo-terminals, the exclusive probe,
// the name order, and the start with a port on the command line.
#include <QSignalSpy>
#include <QtTest>

#include "GuiTestSupport.h"

using namespace velmont;
using namespace velmont::test;

class PortScanTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitutes(); }
  void freePortsListedInOrderLastPreselected();
  void probeIsExclusive();
  void nameOrder_data();
  void nameOrder();
  void commandLinePortStartsAtOnceWithoutScan();
};

// Four ports are given in this order: free, held exclusively, absent, free. Only the two free ones
// are expected, in the order given, and the last one listed is shown in the box.
void PortScanTest::freePortsListedInOrderLastPreselected() {
  PtyPair first, held, last;
  held.HoldExclusively();
  const std::string absent = "/dev/ttyNoSuchPort7";
  auto window = MakeWindow({first.Path(), held.Path(), absent, last.Path()});
  window->show();
  // While the scan runs the window shows the form's texts.
  QCOMPARE(StatusText(*window), Caption(StatusScanning));
  QSignalSpy scanned(window.get(), &TVelmontForm::portScanFinished);
  QVERIFY(scanned.wait(2000));
  // The box lists the ports' names, not their paths.
  QCOMPARE(Items(*window->Controls().PortComboBox), (QStringList{first.Name(), last.Name()}));
  QCOMPARE(Shown(*window, Control::PortComboBox), last.Name());
  QVERIFY(Enabled(*window, Control::PortComboBox));
  QCOMPARE(StatusText(*window), QString("  Check Port No."));
  QCOMPARE(Colour(*window, Control::StatusBar), clYellow);
  QCOMPARE(Colour(*window, Control::StartPanel), clAqua);
  QVERIFY(Enabled(*window, Control::StartPanel));
  // The probe leaves every port closed: it can be opened again.
  QVERIFY(ComPortAvailable(first.Path()));
  QVERIFY(ComPortAvailable(last.Path()));
}

// ComPortAvailable is false for a port held exclusively elsewhere, for a missing path and for a
// device that is not a terminal.
void PortScanTest::probeIsExclusive() {
  PtyPair port;
  QVERIFY(ComPortAvailable(port.Path()));
  port.HoldExclusively();
  QVERIFY(!ComPortAvailable(port.Path()));
  QVERIFY(!ComPortAvailable("/dev/ttyNoSuchPort7"));
  QVERIFY2(!ComPortAvailable("/dev/null"), "not a terminal");
}

// NaturalLess compares runs of digits by their value, so "ttyS2" comes before "ttyS10" although
// plain string order puts "1" before "2". It is strict, so equal names give false. Letters decide
// before any number ("ACM9" before "S0"), and a name comes before any longer name it begins.
void PortScanTest::nameOrder_data() {
  QTest::addColumn<QString>("a");
  QTest::addColumn<QString>("b");
  QTest::addColumn<bool>("less");
  QTest::newRow("numbers by value") << "/dev/ttyS2"
                                    << "/dev/ttyS10" << true;
  QTest::newRow("not the other way") << "/dev/ttyS10"
                                     << "/dev/ttyS2" << false;
  QTest::newRow("equal") << "/dev/ttyUSB0"
                         << "/dev/ttyUSB0" << false;
  QTest::newRow("kind before number") << "/dev/ttyACM9"
                                      << "/dev/ttyS0" << true;
  QTest::newRow("prefix first") << "/dev/ttyS1"
                                << "/dev/ttyS1a" << true;
}

void PortScanTest::nameOrder() {
  QFETCH(QString, a);
  QFETCH(QString, b);
  QFETCH(bool, less);
  QCOMPARE(NaturalLess(a.toStdString(), b.toStdString()), less);
}

// `velmont PORT`: the port's name in the box, START pressed at once with the start-up settings.
void PortScanTest::commandLinePortStartsAtOnceWithoutScan() {
  PtyPair port;
  int listerCalls = 0;
  // There is no port list, only a name for the command line. The counter stays 0 only if the port
  // lister was never called.
  auto window = MakeWindow({}, port.Name(), &listerCalls);
  window->show();
  QTRY_COMPARE(Shown(*window, Control::StartPanel), Caption(StopCaption));
  QCOMPARE(listerCalls, 0);
  QCOMPARE(Shown(*window, Control::PortComboBox), port.Name());
  // The name is the box's edit text, not an item.
  QCOMPARE(window->Controls().PortComboBox->count(), 0);
  QVERIFY(window->Driver().Running());
  QCOMPARE(window->State().BaudRate, 460800);
  QCOMPARE(window->State().ChannelCount, 3);
  QCOMPARE(window->State().Gain, 16);
  QCOMPARE(window->State().SampleRate, 100);
  QCOMPARE(StatusText(*window), QString("  waiting for VORN... "));
  QTest::mouseClick(window->Controls().StartPanel, Qt::LeftButton);
  // No QTRY here: pressing STOP changes the caption before mouseClick returns.
  QCOMPARE(Shown(*window, Control::StartPanel), Caption(StartCaption));
}

QTEST_MAIN(PortScanTest)
#include "tst_PortScan.moc"
