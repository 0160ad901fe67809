// The acquisition driver in-process on a Qt event loop: the config.txt pause is a timer the loop
// keeps running through, STOP during it ends the acquisition before anything is opened, and
// finished() comes once per acquisition.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>
#include <memory>

#include "Acquisition.h"
#include "AcquisitionDriver.h"
#include "AcquisitionState.h"
#include "ControlModel.h"
#include "E2eSupport.h"
#include "PanelCaptions.h"
#include "SystemClock.h"

namespace velmont::e2e {
namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "e2e_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Runs the event loop until `done` holds (at most timeoutMs); returns whether it did.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

struct Finished {
  int count = 0;
  bool ok = false;
  QString message;
};

class DriverTest : public ::testing::Test {
 protected:
  DriverTest() : controls(canvas), clock(StartTime()), driver(*state, controls, clock) {
    App();
    InitParams(*state, controls);
    state->WorkDir = dir.Path();
    controls.PresetChecked(Control::SaveStreamCheckBox, true);
    QObject::connect(&driver, &AcquisitionDriver::finished, [this](bool ok, const QString& message) {
      ++finished.count;
      finished.ok = ok;
      finished.message = message;
    });
  }

  TempDir dir;
  std::unique_ptr<AcquisitionState> state = std::make_unique<AcquisitionState>();
  NullCanvas canvas;
  ControlModel controls;
  FixedClock clock;
  AcquisitionDriver driver;
  Finished finished;
};

int OpenPty(std::string& slaveName, int& slave) {
  int master = -1;
  char name[256];
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return -1;
  slaveName = name;
  return master;
}

TEST_F(DriverTest, StopDuringTheConfigPauseEndsBeforeThePortIsOpened) {
  std::string slaveName;
  int slave = -1;
  const int master = OpenPty(slaveName, slave);
  ASSERT_NE(master, -1);
  controls.PresetChecked(Control::LoadExtCheckBox, true);  // and there is no config.txt

  driver.Start(QString::fromStdString(slaveName));
  // Start returned at once: the pause runs on a timer while the event loop stays live.
  EXPECT_TRUE(driver.Running());
  EXPECT_EQ(controls.Text(Control::StatusBar), " Ext. Header File missed; Screen Params loaded ");
  QCoreApplication::processEvents();
  driver.Stop();

  EXPECT_EQ(finished.count, 1);
  EXPECT_TRUE(finished.ok);
  EXPECT_FALSE(driver.Running());
  EXPECT_EQ(controls.Text(Control::StartPanel), StartCaption);
  EXPECT_TRUE(ReadDirectory(dir.Path()).empty()) << "nothing is created before the port is opened";
  ::close(master);
  ::close(slave);
}

TEST_F(DriverTest, ASerialDeviceConnectsAfterTheConfigPause) {
  std::string slaveName;
  int slave = -1;
  const int master = OpenPty(slaveName, slave);
  ASSERT_NE(master, -1);
  controls.PresetChecked(Control::LoadExtCheckBox, true);

  driver.Start(QString::fromStdString(slaveName));
  ASSERT_TRUE(RunUntil([&] { return controls.Text(Control::StatusBar) == "  waiting for VORN... "; }));
  EXPECT_TRUE(ReadDirectory(dir.Path()).count("streamdat.bin"));
  driver.Stop();
  EXPECT_EQ(finished.count, 1);
  EXPECT_TRUE(finished.ok);
  ::close(master);
  ::close(slave);
}

TEST_F(DriverTest, APortThatCannotBeOpenedFinishesOnceAndTheDriverStartsAgain) {
  const QString missing = QString::fromStdString((dir.Path() / "no-such-tty").string());
  driver.Start(missing);
  ASSERT_TRUE(RunUntil([&] { return finished.count > 0; }));
  EXPECT_EQ(finished.count, 1);
  EXPECT_FALSE(finished.ok);
  EXPECT_TRUE(finished.message.contains(QStringLiteral("No such file or directory")))
      << finished.message.toStdString();
  EXPECT_EQ(controls.Colour(Control::StatusBar), clRed);
  EXPECT_EQ(controls.Text(Control::StatusBar), finished.message.toStdString());
  EXPECT_EQ(controls.Text(Control::StartPanel), StartCaption);
  EXPECT_FALSE(driver.Running());
  driver.Stop();  // idle: nothing happens
  EXPECT_EQ(finished.count, 1);

  // A second START on a replayed input runs to its end.
  const auto streamFile = dir.Path() / "stream.bin";
  WriteFile(streamFile, BuildDeviceStream(2).bytes);
  driver.Start(QString::fromStdString(streamFile.string()));
  ASSERT_TRUE(RunUntil([&] { return finished.count > 1; }));
  EXPECT_EQ(finished.count, 2);
  EXPECT_TRUE(finished.ok);
  EXPECT_TRUE(ReadDirectory(dir.Path()).count("06241345.123"));
}

}  // namespace
}  // namespace velmont::e2e
