// A network of loggers: three monitors on three simulated loggers push over DataLink to one
// ringserver, which goes away for 10 s in the middle of the run. slinktool on the ringserver then
// gets every station's records, identical to each monitor's own SDS archive.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "DataLinkPusher.h"
#include "LiveSupport.h"

namespace velmont::live {
namespace {

TEST(LoggerNetwork, ThreeMonitorsThroughOneRingserverThatWasAwayFor10s) {
  if (!PeersBuilt()) GTEST_SKIP() << "the reference peers are not built";
  QTemporaryDir dir;
  const quint16 port = FreePort();
  QFile config(dir.filePath("ring.conf"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(QString("RingDirectory %1\nRingSize 16M\nListenPort %2\nAcceptIP 127.0.0.1/32\n")
                   .arg(dir.filePath("ring"))
                   .arg(port)
                   .toUtf8());
  config.close();
  QDir(dir.path()).mkdir("ring");
  const QString address = QString("127.0.0.1:%1").arg(port);
  auto ringserver = std::make_unique<Peer>(PeerProgram("ringserver"), QStringList{dir.filePath("ring.conf")});
  WaitFor([] { return false; }, 500);
  {  // ringserver's search by time starts after the first packet of a new ring: a record nobody compares
    DataLinkSettings s;
    s.port = port;
    DataLinkPusher warmUp(s);
    warmUp.Start();
    const auto records = PackRecords("WARM", "SHZ", 0, 200, 200);
    warmUp.TakeRecord(records.front().record);
    ASSERT_TRUE(WaitFor([&] { return warmUp.RecordsAcknowledged() == 1; }, 10000));
  }

  std::vector<std::unique_ptr<Peer>> sims, monitors;
  for (int i = 1; i <= 3; ++i) {
    auto sim = std::make_unique<Peer>(
        VELMONT_SIM_EXE,
        QStringList{"--pty", "--channels", "3", "--rate", "200", "--device-number", QString("10%1").arg(i)});
    ASSERT_TRUE(WaitFor([&] { return sim->Output().contains("/dev/"); }, 10000));
    const QString pty = sim->Output().split('\n').first().trimmed();
    monitors.push_back(std::make_unique<Peer>(
        VELMONT_EXE,
        QStringList{"--headless", "--port", pty, "--dir", dir.path(), "--mseed",
                    dir.filePath(QString("arch%1").arg(i)), "--mseed-latency", "1", "--datalink", address}));
    sims.push_back(std::move(sim));
  }
  WaitFor([] { return false; }, 4000);
  ringserver->Terminate();
  WaitFor([] { return false; }, 10000);  // away for 10 s: the monitors keep their records waiting
  ringserver = std::make_unique<Peer>(PeerProgram("ringserver"), QStringList{dir.filePath("ring.conf")});
  // Long enough for the monitors' back-off (1, 2, 4, 8 s while it was away) to find it again.
  WaitFor([] { return false; }, 10000);
  for (auto& m : monitors) {
    m->Terminate();  // STOP: the last records go out before the monitor exits
    EXPECT_EQ(m->ExitCode(), 0) << m->Output().toStdString();
  }

  std::map<std::string, std::string> expected;
  for (int i = 1; i <= 3; ++i)
    for (auto& [key, records] : ArchiveByStream(dir.filePath(QString("arch%1").arg(i))))
      expected[key] = records;
  ASSERT_EQ(expected.size(), 9u) << "three channels of three loggers";
  std::size_t total = 0;
  for (auto& [key, records] : expected) total += records.size();

  const QString out = dir.filePath("readback.mseed");
  Peer slinktool(PeerProgram("slinktool"),
                 {"-S", "XX_101,XX_102,XX_103", "-ts", "2000-01-01T00:00:00", "-o", out, address});
  WaitFor([&] { return ReadAll(out.toStdString()).size() >= total; }, 20000);
  slinktool.Terminate();
  const auto got = ByStream(ReadAll(out.toStdString()));
  for (auto& [key, records] : expected) {
    ASSERT_TRUE(got.count(key)) << key;
    EXPECT_EQ(got.at(key).size() / 512, records.size() / 512) << key << ": records";
    EXPECT_TRUE(got.at(key) == records) << key << ": the bytes differ";
  }
}

}  // namespace
}  // namespace velmont::live
