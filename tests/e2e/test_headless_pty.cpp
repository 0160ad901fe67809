// The headless monitor on a real pseudo-terminal: the test plays the device on the master side at
// the line rate, the monitor reads the slave as its serial port, SIGINT stops it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "DeviceStream.h"
#include "E2eSupport.h"
#include "Pty.h"
#include "RecordingChecks.h"

namespace velmont::e2e {
namespace {

// All bytes have left the pty and the monitor has shown the last second's GPS time.
bool WaitUntilConsumed(Pty& pty, Child& child, const std::string& lastEvent) {
  if (!child.WaitForOutput(lastEvent, 15000)) return false;
  for (int i = 0; i < 1000 && pty.Unread() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return pty.Unread() == 0;
}

TEST(HeadlessPty, RecordsWhatTheDeviceSentAndStopsCleanlyOnSigint) {
  const DeviceStream d = BuildDeviceStream(10);
  TempDir tmp;
  const auto run = tmp.Path() / "run", ref = tmp.Path() / "ref";
  std::filesystem::create_directories(run);
  std::filesystem::create_directories(ref);

  Pty pty;
  Child child(HeadlessArgs(pty.SlaveName(), run), tmp.Path());
  // Write only once the monitor holds the port: before that the slave is nobody's.
  ASSERT_TRUE(child.WaitForOutput("waiting for VORN")) << child.Stderr();
  std::thread device([&] { pty.WriteAtLineRate(d.bytes); });
  device.join();
  ASSERT_TRUE(WaitUntilConsumed(pty, child, "\"13:45:19\"")) << child.Stdout() << child.Stderr();
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(), 0) << child.Stderr();
  EXPECT_EQ(child.Stderr(), "");

  const auto files = ReadDirectory(run);
  ExpectRecordingOf(d, files);
  // The same stream fed to the engine at once gives the same files and the same control writes:
  // nothing was lost, reordered or doubled between the port and the loop, and the 1000 ms pause
  // after the header held the bytes that came meanwhile.
  const std::vector<std::string> events = RunEngineOnStream(d.bytes, ref);
  EXPECT_EQ(files, ReadDirectory(ref));
  EXPECT_EQ(Lines(child.Stdout()), events);
}

TEST(HeadlessPty, ALostDeviceFinishesTheRecordingAndFails) {
  const DeviceStream d = BuildDeviceStream(10);
  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);

  Pty pty;
  Child child(HeadlessArgs(pty.SlaveName(), run), tmp.Path());
  ASSERT_TRUE(child.WaitForOutput("waiting for VORN")) << child.Stderr();
  pty.WriteAtLineRate(d.bytes);
  ASSERT_TRUE(WaitUntilConsumed(pty, child, "\"13:45:19\"")) << child.Stdout() << child.Stderr();
  pty.CloseMaster();  // the device is unplugged

  EXPECT_NE(child.Wait(), 0);
  EXPECT_EQ(Lines(child.Stderr()).size(), 1u) << child.Stderr();
  EXPECT_NE(child.Stderr().find("hung up"), std::string::npos) << child.Stderr();
  // Nothing received is lost: the recording is finished as at STOP.
  ExpectRecordingOf(d, ReadDirectory(run));
  const auto events = Lines(child.Stdout());
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], R"({"control": "StatusBar", "colour": "#FF0000"})");
}

// SIGTERM is a STOP too. Stopped before the device was seen: the port is closed, and the recording
// file stays empty under its first name.
TEST(HeadlessPty, SigtermWhileWaitingForTheDeviceLeavesAnEmptyRecording) {
  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);
  Pty pty;
  Child child(HeadlessArgs(pty.SlaveName(), run), tmp.Path());
  ASSERT_TRUE(child.WaitForOutput("waiting for VORN")) << child.Stderr();
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(), 0) << child.Stderr();
  const auto files = ReadDirectory(run);
  ASSERT_TRUE(files.count("streamdat.bin"));
  EXPECT_TRUE(files.at("streamdat.bin").empty());
  EXPECT_TRUE(files.at("error.csv").empty());
  EXPECT_TRUE(files.at("shift.csv").empty());
  // The STOP writes end the run: the window's idle look, "  Check Port No." in yellow.
  const auto events = Lines(child.Stdout());
  EXPECT_NE(
      std::find(events.begin(), events.end(), R"({"control": "StatusBar", "text": "  Check Port No."})"),
      events.end());
}

}  // namespace
}  // namespace velmont::e2e
