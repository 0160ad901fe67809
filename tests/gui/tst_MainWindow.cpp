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
  for (int i = 0; i < static_cast<int>(Control::Count_); ++i) {
    const auto c = static_cast<Control>(i);
    QTest::addRow("%s", ControlName(c).data()) << c;
  }
}

// The window before its start-up timer has run against the headless monitor's picture of it
// (ControlModel): every control shows the same text, state, colour, items and hint in both.
void MainWindowTest::controlsAsCreated() {
  QFETCH(Control, control);
  auto window = MakeWindow();
  const ControlModel& model = CreatedModel();
  QWidget* w = window->View().Widget(control);
  QVERIFY(w != nullptr);
  QCOMPARE(w->objectName(), QString::fromLatin1(ControlName(control).data()));
  QCOMPARE(Shown(*window, control), QString::fromStdString(model.Text(control)));
  QCOMPARE(w->isEnabled(), model.Enabled(control));
  QCOMPARE(window->View().Checked(control), model.Checked(control));
  // A control shows a colour of its own when it has one set (the others show their parent's); the
  // model gives the others the default colour.
  if (w->autoFillBackground() || w->testAttribute(Qt::WA_SetPalette)) {
    QCOMPARE(BackgroundOf(*w), model.Colour(control));
  } else {
    QCOMPARE(model.Colour(control), clBtnFace);
  }
  QStringList items;
  for (const std::string& item : model.Items(control)) items << QString::fromStdString(item);
  if (auto* box = qobject_cast<QComboBox*>(w)) {
    QCOMPARE(Items(*box), items);
    QVERIFY2(box->isEditable(), "every drop-down takes typed text");
  } else {
    QVERIFY(items.isEmpty());
  }
  QCOMPARE(w->statusTip(), QString::fromStdString(model.Hint(control)));
  QCOMPARE(w->toolTip(), QString());  // the one tooltip, of "High Pass", comes at start-up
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
  QCOMPARE(boot.windowTitle(), CreatedText(Control::TVelmontBootForm));
  QCOMPARE(boot.size(), QSize(568, 556));
  QVERIFY(!boot.isVisible());
  // No border icons: window managers give every framed window their buttons, so the window has no
  // frame of theirs and shows its caption in a bar of its own above the memo.
  QVERIFY(boot.windowFlags() & Qt::FramelessWindowHint);
  QCOMPARE(boot.Caption()->text(), CreatedText(Control::TVelmontBootForm));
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
  QCOMPARE(Shown(*window, Control::PortComboBox), CreatedText(Control::PortComboBox));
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
  QCOMPARE(StatusText(*window), QString::fromStdString(CreatedModel().Hint(Control::SaveShiftCheckBox)));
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
