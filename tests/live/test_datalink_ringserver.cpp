// DataLink push into ringserver, a server nobody here wrote, read back with slinktool: three
// loggers' records must all arrive, byte for byte, also across a ringserver that goes away.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <set>

#include "DataLinkPusher.h"
#include "LiveSupport.h"

namespace velmont::live {
namespace {

constexpr std::int64_t T0 = 1709251200LL * 1000000;  // 2024-03-01 00:00:00 UTC

// A record named by its sequence number, station and channel ("000012 STA1 SHZ"), for messages.
std::string Name(const std::string& record) {
  return record.substr(0, 6) + " " + record.substr(8, 5) + record.substr(15, 3);
}

std::vector<std::string> Names(const std::vector<std::string>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(Name(r));
  return out;
}

// The records of a SeedLink dump, grouped by station (bytes 8-12 of each record).
std::map<std::string, std::vector<std::string>> ByStation(const std::string& dump) {
  std::map<std::string, std::vector<std::string>> out;
  for (std::size_t at = 0; at + 512 <= dump.size(); at += 512) {
    std::string station = dump.substr(at + 8, 5);
    station.erase(station.find_last_not_of(' ') + 1);
    out[station].push_back(dump.substr(at, 512));
  }
  return out;
}

class RingserverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PeersBuilt()) GTEST_SKIP() << "the reference peers are not built";
    ASSERT_TRUE(dir_.isValid());
    port_ = FreePort();
    // ringserver listens on every interface; it takes clients from loopback only.
    QFile config(dir_.filePath("ring.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QString("RingDirectory %1\nRingSize 8M\nListenPort %2\nAcceptIP 127.0.0.1/32\nVerbosity 1\n")
                     .arg(dir_.filePath("ring"))
                     .arg(port_)
                     .toUtf8());
    config.close();
    QDir(dir_.path()).mkdir("ring");
    for (const char* sta : {"STA1", "STA2", "STA3"})
      stations_[sta] =
          Interleave({PackRecords(sta, "SHZ", T0, 200, 6000), PackRecords(sta, "SHN", T0, 200, 6000)});
  }

  void StartRingserver(bool fresh = true) {
    ringserver_ = std::make_unique<Peer>(PeerProgram("ringserver"), QStringList{dir_.filePath("ring.conf")});
    WaitFor([] { return false; }, 500);  // it prints nothing when it is ready
    if (!fresh) return;
    // ringserver's search by time starts after the first packet of a new ring: a record of a
    // station nobody compares goes first.
    auto warmUp = MakePusher();
    const auto records = PackRecords("WARM", "SHZ", T0 - 60000000, 200, 200);
    warmUp->TakeRecord(records.front().record);
    ASSERT_TRUE(WaitFor([&] { return warmUp->RecordsAcknowledged() == 1; }, 10000))
        << ringserver_->Output().toStdString();
  }

  std::unique_ptr<DataLinkPusher> MakePusher() {
    DataLinkSettings s;
    s.port = port_;
    s.minBackoffMs = 100;
    s.maxBackoffMs = 400;
    auto p = std::make_unique<DataLinkPusher>(s);
    p->SetLog([this](const QString& line) { log_ << line; });
    p->Start();
    return p;
  }

  // slinktool on the ringserver from the first sample on, until it has `records` records.
  std::string ReadBack(std::size_t records) {
    const QString out = dir_.filePath("readback.mseed");
    Peer slinktool(PeerProgram("slinktool"), {"-S", "XX_STA1,XX_STA2,XX_STA3", "-ts", "2024-03-01T00:00:00",
                                              "-o", out, QString("127.0.0.1:%1").arg(port_)});
    WaitFor([&] { return ReadAll(out.toStdString()).size() >= records * 512; }, 20000);
    slinktool.Terminate();
    return ReadAll(out.toStdString());
  }

  QTemporaryDir dir_;
  quint16 port_ = 0;
  std::map<std::string, std::vector<PackedRecord>> stations_;
  std::unique_ptr<Peer> ringserver_;
  QStringList log_;
};

TEST_F(RingserverTest, ThreeLoggersArriveIdenticalThroughRingserver) {
  StartRingserver();
  std::map<std::string, std::unique_ptr<DataLinkPusher>> pushers;
  std::size_t total = 0;
  for (auto& [sta, records] : stations_) {
    pushers[sta] = MakePusher();
    for (const auto& r : records) pushers[sta]->TakeRecord(r.record);
    total += records.size();
  }
  const bool acked = WaitFor(
      [&] {
        std::uint64_t n = 0;
        for (auto& [sta, p] : pushers) n += p->RecordsAcknowledged();
        return n == total;
      },
      20000);
  ASSERT_TRUE(acked) << log_.join('\n').toStdString() << ringserver_->Output().toStdString();
  const auto got = ByStation(ReadBack(total));
  for (auto& [sta, records] : stations_) {
    std::vector<std::string> expected;
    for (const auto& r : records) expected.emplace_back(reinterpret_cast<const char*>(r.bytes.data()), 512);
    ASSERT_EQ(got.count(sta), 1u) << sta;
    EXPECT_EQ(Names(got.at(sta)), Names(expected)) << sta;
    EXPECT_TRUE(got.at(sta) == expected) << sta << ": the bytes differ";
    EXPECT_EQ(pushers[sta]->RecordsDropped(), 0u);
  }
}

TEST_F(RingserverTest, NothingMissingAfterRingserverWasAwayMidRun) {
  StartRingserver();
  auto pusher = MakePusher();
  const auto& records = stations_["STA1"];
  std::size_t next = 0;
  QTimer feeder;  // a record every 20 ms, as a logger would bring them
  QObject::connect(&feeder, &QTimer::timeout, [&] {
    if (next < records.size()) pusher->TakeRecord(records[next++].record);
  });
  feeder.start(20);
  ASSERT_TRUE(WaitFor([&] { return next >= records.size() / 4 && pusher->Connected(); }, 10000));
  ringserver_->Terminate();
  ASSERT_TRUE(WaitFor([&] { return !pusher->Connected(); }, 5000));
  WaitFor([] { return false; }, 3000);  // away for 3 s while records keep coming
  const std::size_t waitingWhileAway = pusher->RecordsWaiting();
  EXPECT_GT(waitingWhileAway, 0u);
  StartRingserver(false);
  ASSERT_TRUE(WaitFor([&] { return next >= records.size() && pusher->RecordsWaiting() == 0; }, 20000))
      << log_.join('\n').toStdString();
  feeder.stop();
  const auto got = ByStation(ReadBack(records.size()));
  const std::vector<std::string> none;
  const auto& sta1 = got.count("STA1") ? got.at("STA1") : none;
  const std::set<std::string> received(sta1.begin(), sta1.end());
  std::size_t missing = 0;
  for (const auto& r : records)
    if (!received.count(std::string(reinterpret_cast<const char*>(r.bytes.data()), 512))) ++missing;
  EXPECT_EQ(missing, 0u) << "of " << records.size() << "; " << waitingWhileAway
                         << " waited during the outage";
  EXPECT_TRUE(log_.join('\n').contains("retrying")) << "the lost connection is reported";
}

}  // namespace
}  // namespace velmont::live
