// The main window and the boot window as the program creates them, their geometry at start-up and
// on resize, hints, and the double click that brings the boot window up.
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "GuiTestSupport.h"

using namespace velmont;
using namespace velmont::test;

Q_DECLARE_METATYPE(velmont::Control)

namespace {
const QString kCaption = "LURA / VORN  Monitor" + QString(46, ' ') + "Ver.  16-JUL-2024   (LURA)";
constexpr int kNoCheck = -1;
QString Hex(Rgb c) {
  return QColor(c.r, c.g, c.b).name();
}
const QStringList kSrates = {"25",  "50",  "100", "125",  "200",  "250",
                             "400", "500", "800", "1000", "2000", "4000"};
}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitutes(); }

  void controlsAsCreated_data();
  void controlsAsCreated();
  void fixedLabels_data();
  void fixedLabels();
  void bootWindowAsCreated();
  void idleAfterScanWithoutPorts();
  void highPassHintSetAtStartUp();
  void hintsShowInStatusBarAndClear();
  void setSize_data();
  void setSize();
  void resizeKeepsStripAtBottom_data();
  void resizeKeepsStripAtBottom();
  void doubleClickShowsBootWindow();
};

void MainWindowTest::controlsAsCreated_data() {
  QTest::addColumn<Control>("control");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<int>("checked");
  QTest::addColumn<QString>("colour");  // empty: the colour it inherits
  QTest::addColumn<QStringList>("items");
  QTest::addColumn<QString>("hint");

  const QString face = Hex(clBtnFace);
  const QString none;
  const QStringList noItems;
  // clang-format off
  QTest::newRow("caption") << Control::TVelmontForm << kCaption << true << kNoCheck << face << noItems << none;
  QTest::newRow("baud") << Control::BaudComboBox << "460800" << true << kNoCheck << none
                        << QStringList{"115200", "230400", "256000", "460800"} << none;
  QTest::newRow("port: disabled until the scan is over") << Control::PortComboBox << "No ser. Port" << false << kNoCheck << none << noItems << none;
  QTest::newRow("auto scale") << Control::AutoScaleCheckBox << "Auto Scale" << true << 0 << none << noItems
                              << " Auto Scale: Different Scale at each Channel";
  QTest::newRow("rst offset") << Control::OffsetCheckBox << "RST Offset" << true << 1 << none << noItems
                              << " Reset Offset:  Offset Check before each Screen Cycle";
  QTest::newRow("high pass: hint comes at start-up") << Control::FilterCheckBox << "High Pass" << true << 0 << none << noItems << "";
  QTest::newRow("start: disabled until the scan is over") << Control::StartPanel << "START" << false << kNoCheck << face << noItems << none;
  QTest::newRow("status bar") << Control::StatusBar << "     Scanning Ports...   WAIT " << true << kNoCheck << face << noItems << none;
  QTest::newRow("load group") << Control::LoadGroupBox << " Load " << true << kNoCheck << none << noItems << none;
  QTest::newRow("ext header") << Control::LoadExtCheckBox << "Ext. Header" << true << 0 << none << noItems
                              << " Load VORN Config File (if available) to generate VORN Data File Header";
  QTest::newRow("save group") << Control::SaveGroupBox << " Save " << true << kNoCheck << none << noItems << none;
  QTest::newRow("save errors") << Control::SaveErrorCheckBox << "Save Err List" << true << 0 << none << noItems << " Save Error List to 'error.csv'";
  QTest::newRow("save shift") << Control::SaveShiftCheckBox << "Save Shift" << true << 0 << none << noItems << " Save Shift Values to 'shift.csv'";
  QTest::newRow("save stream") << Control::SaveStreamCheckBox << "Save Stream" << true << 0 << none << noItems
                               << " Save received VORN Data (VORN Data Format)";
  QTest::newRow("version group") << Control::VersionGroupBox << " Version " << true << kNoCheck << none << noItems << none;
  QTest::newRow("version") << Control::VersionLabel << "" << true << kNoCheck << none << noItems << none;
  QTest::newRow("chan group") << Control::TypeGroupBox << " Chan" << true << kNoCheck << none << noItems << none;
  QTest::newRow("chan") << Control::ChanComboBox << "3" << true << kNoCheck << none << QStringList{"1", "2", "3", "4", "5", "6"} << none;
  QTest::newRow("srate group") << Control::SrateGroupBox << " Srate " << true << kNoCheck << none << noItems << none;
  QTest::newRow("srate") << Control::SrateComboBox << "100" << true << kNoCheck << none << kSrates << none;
  QTest::newRow("gain group") << Control::GainGroupBox << " Gain " << true << kNoCheck << none << noItems << none;
  QTest::newRow("gain") << Control::GainComboBox << "16" << true << kNoCheck << none
                        << QStringList{"1", "2", "4", "8", "16", "32", "64", "128"} << none;
  QTest::newRow("vorn no group") << Control::DevNoGroupBox << " Vorn No. " << true << kNoCheck << none << noItems << none;
  QTest::newRow("vorn no") << Control::DevNoLabel << "000" << true << kNoCheck << none << noItems << none;
  QTest::newRow("error group") << Control::ErrorGroupBox << " Error List " << true << kNoCheck << none << noItems << none;
  QTest::newRow("block errors") << Control::BlockErrorLabel << "0" << true << kNoCheck << none << noItems << none;
  QTest::newRow("sps errors") << Control::spsErrorLabel << "0" << true << kNoCheck << none << noItems << none;
  QTest::newRow("sec errors") << Control::SecErrorLabel << "0" << true << kNoCheck << none << noItems << none;
  QTest::newRow("dynamic range") << Control::NoiseGroupBox << " Dynamic Range " << true << kNoCheck << none << noItems << none;
  QTest::newRow("volt pp") << Control::AmplitudeGroupBox << " Volt PP " << true << kNoCheck << none << noItems << none;
  QTest::newRow("offset") << Control::OffsetGroupBox << " Offset " << true << kNoCheck << none << noItems << none;
  QTest::newRow("zoom in") << Control::ZoomInPanel << "++" << true << kNoCheck << "#ff8040" << noItems << none;
  QTest::newRow("zoom out") << Control::ZoomOutPanel << "- -" << true << kNoCheck << "#ff8040" << noItems << none;
  QTest::newRow("amplitude up") << Control::IncAmpPanel << "++" << true << kNoCheck << "#ff8000" << noItems << none;
  QTest::newRow("amplitude down") << Control::DecAmpPanel << "- -" << true << kNoCheck << "#ff8000" << noItems << none;
  QTest::newRow("gps group") << Control::GpsGroupBox << "GPS " << true << kNoCheck << none << noItems << none;
  QTest::newRow("gps") << Control::GPSLabel << "" << true << kNoCheck << none << noItems << none;
  QTest::newRow("sats") << Control::SatLabel << "00" << true << kNoCheck << none << noItems << none;
  QTest::newRow("shift group") << Control::TimeShiftGroupBox << "Time Shift" << true << kNoCheck << none << noItems << none;
  QTest::newRow("shift") << Control::ShiftValLabel << "" << true << kNoCheck << none << noItems << none;
  QTest::newRow("temp group") << Control::TempGroupBox << "Temp." << true << kNoCheck << none << noItems << none;
  QTest::newRow("temp") << Control::TempValLabel << "" << true << kNoCheck << none << noItems << none;
  QTest::newRow("plot panel") << Control::ImagePanel << "" << true << kNoCheck << Hex(clBtnHighlight) << noItems << none;
  QTest::newRow("boot window") << Control::TVelmontBootForm << "Vorn Monitor Boot" << true << kNoCheck << none << noItems << none;
  QTest::newRow("boot memo") << Control::BootMemo << "" << true << kNoCheck << none << noItems << none;
  // clang-format on
  for (int k = 1; k <= 6; ++k) {
    for (const Control c : {NoiseLabel(k), VoltLabel(k), OffsetLabel(k)}) {
      QTest::addRow("%s", ControlName(c).data()) << c << "" << true << kNoCheck << none << noItems << none;
    }
  }
}

// The window before its start-up timer has run: exactly what the form gives each control.
void MainWindowTest::controlsAsCreated() {
  QFETCH(Control, control);
  QFETCH(QString, text);
  QFETCH(bool, enabled);
  QFETCH(int, checked);
  QFETCH(QString, colour);
  QFETCH(QStringList, items);
  QFETCH(QString, hint);

  auto window = MakeWindow();
  QWidget* w = window->View().Widget(control);
  QVERIFY(w != nullptr);
  QCOMPARE(w->objectName(), QString::fromLatin1(ControlName(control).data()));
  QCOMPARE(Shown(*window, control), text);
  QCOMPARE(w->isEnabled(), enabled);
  if (checked != kNoCheck) QCOMPARE(window->View().Checked(control), checked == 1);
  if (!colour.isEmpty()) QCOMPARE(Hex(BackgroundOf(*w)), colour);
  if (auto* box = qobject_cast<QComboBox*>(w)) {
    QCOMPARE(Items(*box), items);
    QVERIFY2(box->isEditable(), "every drop-down takes typed text");
  }
  if (!hint.isNull()) QCOMPARE(w->statusTip(), hint);
  if (auto* label = qobject_cast<QLabel*>(w)) {
    const QString name = w->objectName();
    const bool right = name.contains("Error") || name.startsWith("Noise") || name.startsWith("Volt") ||
                       name.startsWith("Offset") || name == "ShiftValLabel";
    const bool centred =
        name == "VersionLabel" || name == "DevNoLabel" || name == "GPSLabel" || name.endsWith("Panel");
    if (right) QVERIFY(label->alignment() & Qt::AlignRight);
    if (centred) QVERIFY(label->alignment() & Qt::AlignHCenter);
  }
  if (control == Control::DevNoLabel) QVERIFY(w->font().bold());
  if (control == Control::StartPanel) {
    QVERIFY(w->font().bold());
    QCOMPARE(w->font().pixelSize(), 16);
  }
  if (control == Control::StatusBar) {
    QVERIFY(w->font().bold());
    QCOMPARE(w->font().pixelSize(), 16);
  }
}

void MainWindowTest::fixedLabels_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("bold");
  for (int k = 1; k <= 6; ++k)
    QTest::addRow("Ch%d", k) << QString("Ch%1Label").arg(k) << QString("Ch %1").arg(k) << true;
  QTest::newRow("zoom") << "ZoomLabel"
                        << "Zoom" << false;
  QTest::newRow("amplitude") << "AmplitudeLabel"
                             << "Amplitude" << false;
  QTest::newRow("sats") << "SatNameLabel"
                        << "Sats" << false;
  QTest::newRow("degrees") << "TempCLabel" << QString::fromUtf8("\u00b0C") << false;
  QTest::newRow("block err") << "BlockErrorCaptionLabel"
                             << "Block Err" << false;
  QTest::newRow("sps err") << "spsErrorCaptionLabel"
                           << "sps Err" << false;
  QTest::newRow("sec err") << "SecErrorCaptionLabel"
                           << "Sec Err" << false;
}

void MainWindowTest::fixedLabels() {
  QFETCH(QString, name);
  QFETCH(QString, text);
  QFETCH(bool, bold);
  auto window = MakeWindow();
  auto* label = window->findChild<QLabel*>(name);
  QVERIFY(label != nullptr);
  QCOMPARE(label->text(), text);
  QCOMPARE(label->font().bold(), bold);
}

void MainWindowTest::bootWindowAsCreated() {
  auto window = MakeWindow();
  TVelmontBootForm& boot = window->BootForm();
  QCOMPARE(boot.windowTitle(), QString("Vorn Monitor Boot"));
  QCOMPARE(boot.size(), QSize(568, 556));
  QVERIFY(!boot.isVisible());
  // No border icons: window managers give every framed window their buttons, so the window has no
  // frame of theirs and shows its caption in a bar of its own above the memo.
  QVERIFY(boot.windowFlags() & Qt::FramelessWindowHint);
  QCOMPARE(boot.Caption()->text(), QString("Vorn Monitor Boot"));
  QCOMPARE(boot.Caption()->geometry(), QRect(0, 0, 568, TVelmontBootForm::CaptionHeight));
  QPlainTextEdit* memo = boot.BootMemo();
  QCOMPARE(memo->geometry(), QRect(0, TVelmontBootForm::CaptionHeight, 569, 561));
  QVERIFY(!memo->isReadOnly());
  QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QVERIFY(QFontInfo(memo->font()).fixedPitch());
  QVERIFY(memo->font().bold());
  QCOMPARE(memo->font().pixelSize(), 12);
  QVERIFY(memo->toPlainText().isEmpty());
}

void MainWindowTest::idleAfterScanWithoutPorts() {
  auto window = MakeWindow();
  window->show();
  QSignalSpy scanned(window.get(), &TVelmontForm::portScanFinished);
  QVERIFY(scanned.wait(2000));
  QCOMPARE(StatusText(*window), QString("  Check Port No."));
  QCOMPARE(Colour(*window, Control::StatusBar), clYellow);
  QCOMPARE(Colour(*window, Control::StartPanel), clAqua);
  QVERIFY(Enabled(*window, Control::StartPanel));
  QVERIFY(Enabled(*window, Control::PortComboBox));
  QCOMPARE(Shown(*window, Control::PortComboBox), QString("No ser. Port"));
  QCOMPARE(window->Controls().PortComboBox->count(), 0);
}

void MainWindowTest::highPassHintSetAtStartUp() {
  auto window = MakeWindow();
  window->show();
  QSignalSpy scanned(window.get(), &TVelmontForm::portScanFinished);
  QVERIFY(scanned.wait(2000));
  const QString hint = " 1st Order High Pass @ 0.5 Hz";
  QCOMPARE(window->Controls().FilterCheckBox->statusTip(), hint);
  QCOMPARE(window->Controls().FilterCheckBox->toolTip(), hint);
  // Only "High Pass" has a tooltip.
  QVERIFY(window->Controls().SaveStreamCheckBox->toolTip().isEmpty());
}

// The pointer over a control with a hint puts the hint in the status bar; leaving it empties the
// bar, whatever the program had written there.
void MainWindowTest::hintsShowInStatusBarAndClear() {
  auto window = MakeWindow();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  window->View().SetText(Control::StatusBar, "  Check Port No.");
  QCheckBox* box = window->Controls().SaveShiftCheckBox;
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(box, &enter);
  QCOMPARE(StatusText(*window), QString(" Save Shift Values to 'shift.csv'"));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(box, &leave);
  QCOMPARE(StatusText(*window), QString());
}

void MainWindowTest::setSize_data() {
  QTest::addColumn<int>("screenHeight");
  QTest::addColumn<QPoint>("mainPos");
  QTest::addColumn<int>("mainHeight");
  QTest::addColumn<int>("plotHeight");
  QTest::addColumn<QPoint>("bootPos");
  QTest::addColumn<int>("bootHeight");
  QTest::addColumn<int>("memoHeight");
  QTest::newRow("tall screen") << 1080 << QPoint(241, 10) << 795 << 542 << QPoint(450, 10) << 795 << 761;
  QTest::newRow("796 is tall") << 796 << QPoint(241, 10) << 795 << 542 << QPoint(450, 10) << 795 << 761;
  // The plot height of the short screen comes from the window height 595 (595 - 253).
  QTest::newRow("795 is short") << 795 << QPoint(1, 1) << 595 << 342 << QPoint(140, 1) << 595 << 561;
  QTest::newRow("short screen") << 600 << QPoint(1, 1) << 595 << 342 << QPoint(140, 1) << 595 << 561;
}

void MainWindowTest::setSize() {
  QFETCH(int, screenHeight);
  QFETCH(QPoint, mainPos);
  QFETCH(int, mainHeight);
  QFETCH(int, plotHeight);
  QFETCH(QPoint, bootPos);
  QFETCH(int, bootHeight);
  QFETCH(int, memoHeight);
  auto window = MakeWindow();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  window->SetSize(screenHeight);
  QCOMPARE(window->frameGeometry().topLeft(), mainPos);
  QCOMPARE(window->frameGeometry().height(), mainHeight);
  QCOMPARE(window->Controls().ImagePanel->height(), plotHeight);
  QCOMPARE(window->Controls().PlotImage->height(), plotHeight);
  QCOMPARE(window->State().PlotHeight, plotHeight);
  QCOMPARE(window->BootForm().pos(), bootPos);
  QCOMPARE(window->BootForm().frameGeometry().height(), bootHeight);
  QCOMPARE(window->BootForm().BootMemo()->height(), memoHeight);
}

void MainWindowTest::resizeKeepsStripAtBottom_data() {
  QTest::addColumn<QSize>("outer");
  QTest::addColumn<QSize>("plot");
  QTest::newRow("larger") << QSize(1200, 800) << QSize(1174, 547);
  QTest::newRow("as created") << QSize(1006, 590) << QSize(980, 337);
  // Narrower than NarrowWidthLimit (980): 15 rows less for the plot.
  QTest::newRow("narrow") << QSize(900, 700) << QSize(874, 432);
}

void MainWindowTest::resizeKeepsStripAtBottom() {
  QFETCH(QSize, outer);
  QFETCH(QSize, plot);
  auto window = MakeWindow();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  window->State().NarrowWidthLimit = 980;
  const QSize frame = window->frameGeometry().size() - window->size();
  window->resize(outer - frame);
  QTRY_COMPARE(window->Controls().ImagePanel->size(), plot);
  QCOMPARE(window->Controls().PlotImage->size(), plot);
  QCOMPARE(window->State().PlotWidth, plot.width());
  QCOMPARE(window->State().PlotHeight, plot.height());
  QVERIFY(window->State().NewScreen);
  QVERIFY(window->State().ResizeRedraw);
  // The strip follows the bottom edge, just above the status bar.
  QWidget* strip = window->Controls().StripWidget;
  QCOMPARE(strip->geometry().bottom() + 1 + 2, window->centralWidget()->height());
  QCOMPARE(strip->x(), 0);
}

void MainWindowTest::doubleClickShowsBootWindow() {
  auto window = MakeWindow();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  QVERIFY(!window->BootForm().isVisible());
  // A free area of the strip, right of the last column.
  QTest::mouseDClick(window->Controls().StripWidget, Qt::LeftButton, {}, QPoint(1003, 170));
  QVERIFY(window->BootForm().isVisible());
  QVERIFY(window->BootForm().BootMemo()->toPlainText().isEmpty());
}

QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
