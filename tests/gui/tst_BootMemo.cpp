// The boot window's memo keeps the device's last 10 000 lines: a device that sends boot text at
// line rate must not grow the window without bound.
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include "Constants.h"
#include "GuiTestSupport.h"

using namespace velmont;
using namespace velmont::test;

class BootMemoTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitutes(); }
  void keepsTheLastLinesOnly();
};

void BootMemoTest::keepsTheLastLinesOnly() {
  auto window = MakeWindow();
  constexpr int kExtra = 5;
  for (int i = 1; i <= BootMemoLineLimit + kExtra; ++i)
    window->View().AppendLine(Control::BootMemo, "line " + std::to_string(i) + "\r");
  QPlainTextEdit* memo = window->BootForm().BootMemo();
  QCOMPARE(memo->blockCount(), BootMemoLineLimit);
  QCOMPARE(memo->document()->firstBlock().text(), QString("line %1").arg(kExtra + 1));
  QCOMPARE(memo->document()->lastBlock().text(), QString("line %1").arg(BootMemoLineLimit + kExtra));
}

QTEST_MAIN(BootMemoTest)
#include "tst_BootMemo.moc"
