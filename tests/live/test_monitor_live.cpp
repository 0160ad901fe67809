// The monitor itself on a simulated logger (a real pseudo-terminal): slinktool, connected to
// `velmont --headless --seedlink`, saves exactly the records the SDS archive holds; the sequence
// numbers carry on across a restart of the monitor.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>
#include <map>
#include <regex>

#include "LiveSupport.h"

namespace velmont::live {
namespace {

class MonitorLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PeersBuilt()) GTEST_SKIP() << "the reference peers are not built";
    ASSERT_TRUE(dir_.isValid());
    sim_ = std::make_unique<Peer>(VELMONT_SIM_EXE, QStringList{"--pty", "--channels", "3", "--rate", "200"});
    ASSERT_TRUE(WaitFor([&] { return sim_->Output().contains("/dev/"); }, 10000));
    pty_ = sim_->Output().split('\n').first().trimmed();
    port_ = FreePort();
  }

  std::unique_ptr<Peer> StartMonitor() {
    auto monitor = std::make_unique<Peer>(
        VELMONT_EXE,
        QStringList{"--headless", "--port", pty_, "--dir", dir_.path(), "--mseed", dir_.filePath("arch"),
                    "--mseed-latency", "1", "--seedlink", QString("127.0.0.1:%1").arg(port_)});
    // Listening once slinktool can ask it for its ID.
    WaitFor(
        [&] {
          Peer id(PeerProgram("slinktool"), {"-I", QString("127.0.0.1:%1").arg(port_)});
          return id.WaitForExit(2000) && id.Output().contains("velmont");
        },
        10000);
    return monitor;
  }

  // The station's begin and end sequence numbers as INFO STATIONS gives them.
  std::pair<unsigned, unsigned> SequenceRange() {
    Peer list(PeerProgram("slinktool"), {"-f", "-L", QString("127.0.0.1:%1").arg(port_)});
    list.WaitForExit(5000);
    const std::string text = list.Output().toStdString();
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("start seq: ([0-9A-F]+), end seq: ([0-9A-F]+)")))
      return {0, 0};
    return {static_cast<unsigned>(std::stoul(m[1], nullptr, 16)),
            static_cast<unsigned>(std::stoul(m[2], nullptr, 16))};
  }

  QTemporaryDir dir_;
  std::unique_ptr<Peer> sim_;
  QString pty_;
  quint16 port_ = 0;
};

TEST_F(MonitorLiveTest, SlinktoolSavesTheArchiveRecordsAndNumbersCarryOnAfterARestart) {
  auto monitor = StartMonitor();
  Peer slinktool(PeerProgram("slinktool"), {"-ts", "2000-01-01T00:00:00", "-o", dir_.filePath("live.mseed"),
                                            QString("127.0.0.1:%1").arg(port_)});
  WaitFor([] { return false; }, 5000);  // five seconds of the logger
  const auto [begin1, end1] = SequenceRange();
  monitor->Terminate();  // STOP: the last records are packed, archived and sent
  ASSERT_EQ(monitor->ExitCode(), 0) << monitor->Output().toStdString();
  slinktool.Terminate();
  const auto archive = ArchiveByStream(dir_.filePath("arch"));
  ASSERT_EQ(archive.size(), 3u) << "three channels";
  EXPECT_EQ(ByStream(ReadAll(dir_.filePath("live.mseed").toStdString())), archive);
  EXPECT_GT(end1, begin1);

  // The restarted monitor's ring is empty, but its numbers go on from where the first run stopped.
  auto again = StartMonitor();
  WaitFor([] { return false; }, 2500);
  const auto [begin2, end2] = SequenceRange();
  again->Terminate();
  EXPECT_GE(begin2, end1);
  EXPECT_GT(end2, begin2);
}

}  // namespace
}  // namespace velmont::live
