// The SeedLink server against slinktool, a client nobody here wrote: what it saves must be the
// records handed to the server, byte for byte, in every mode it has.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "LiveSupport.h"
#include "SeedLinkServer.h"

namespace velmont::live {
namespace {

constexpr std::int64_t T0 = 1709251200LL * 1000000;  // 2024-03-01 00:00:00 UTC

// Each test gets a fresh temporary directory, its own interleaved record list and its own server,
// so no ring content carries from one test to the next. log_ gathers the server's log lines, which
// the keep-alive test expects to stay empty.
class SlinktoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PeersBuilt()) GTEST_SKIP() << "the reference peers are not built";
    ASSERT_TRUE(dir_.isValid());
    // Three channels of one logger and one channel of a second station, 100 samples/s.
    records_ =
        Interleave({PackRecords("VORN", "SHZ", T0, 100, 4000), PackRecords("VORN", "SHN", T0, 100, 4000),
                    PackRecords("VORN", "SHE", T0, 100, 4000), PackRecords("OTHR", "SHZ", T0, 100, 3000)});
    SeedLinkSettings settings;
    // Port 0 lets the system pick a free port, which Port() reads back once Listen has succeeded.
    settings.port = 0;
    server_ = std::make_unique<SeedLinkServer>(settings);
    server_->SetLog([this](const QString& line) { log_ << line; });
    QString error;
    ASSERT_TRUE(server_->Listen(error)) << error.toStdString();
    address_ = QString("127.0.0.1:%1").arg(server_->Port());
  }

  QString Path(const char* name) const { return dir_.filePath(name); }
  // The loop stops at the end of records_, so a count that runs past it is safe. For example,
  // Feed(2 * third, records_.size()) sends only the records that remain.
  void Feed(std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count && i < records_.size(); ++i)
      server_->TakeRecord(records_[i].record);
  }
  // Only scans records_ in order from first and looks at no more than count records, kept or not.
  // The default count (max size_t) means the rest of the list, and the order it keeps matches the
  // order the server was fed.
  std::vector<PackedRecord> Only(const std::function<bool(const MiniSeedRecord&)>& keep,
                                 std::size_t first = 0,
                                 std::size_t count = static_cast<std::size_t>(-1)) const {
    std::vector<PackedRecord> out;
    for (std::size_t i = first; i < records_.size() && i - first < count; ++i)
      if (keep(records_[i].record)) out.push_back(records_[i]);
    return out;
  }
  // This counts clients that have reached streaming; a connection that has not yet sent its data
  // request does not count.
  bool WaitForStreamingClients(int n) {
    return WaitFor([&] { return server_->StreamingClientCount() == n; }, 10000);
  }

  QTemporaryDir dir_;
  std::vector<PackedRecord> records_;
  std::unique_ptr<SeedLinkServer> server_;
  QString address_;
  QStringList log_;
};

TEST_F(SlinktoolTest, MultiStationLiveWithKeepAlivesGetsExactlyTheSelectedRecords) {
  // -k 1 sends a keep-alive every second. The selectors take SHZ and SHN of VORN and every stream
  // of OTHR, so only VORN SHE is left out, which is the same rule the expected bytes use below.
  Peer slinktool(PeerProgram("slinktool"),
                 {"-k", "1", "-S", "XX_VORN:SHZ SHN,XX_OTHR", "-o", Path("live.mseed"), address_});
  ASSERT_TRUE(WaitForStreamingClients(1)) << slinktool.Output().toStdString();
  // The records come as the export stage would hand them out, over about two seconds, so that
  // slinktool's INFO ID keep-alives fall in between.
  std::size_t next = 0;
  QTimer feeder;
  QObject::connect(&feeder, &QTimer::timeout, [&] { Feed(next++, 1); });
  // One record per tick spreads the feed over about two seconds. next++ hands Feed the current
  // index and then moves on, and Feed ignores indexes past the end.
  feeder.start(2000 / static_cast<int>(records_.size()));
  const std::string expected =
      Concatenate(Only([](const MiniSeedRecord& r) { return r.station == "OTHR" || r.channel != "SHE"; }));
  const bool complete = WaitFor(
      [&] {
        // Both conditions are needed: the file can reach the expected size before the feeder has
        // handed over every record.
        return ReadAll(Path("live.mseed").toStdString()).size() >= expected.size() && next >= records_.size();
      },
      20000);
  feeder.stop();
  slinktool.Terminate();
  ASSERT_TRUE(complete) << slinktool.Output().toStdString();
  EXPECT_EQ(ReadAll(Path("live.mseed").toStdString()), expected);
  EXPECT_TRUE(log_.isEmpty()) << log_.join('\n').toStdString();
}

TEST_F(SlinktoolTest, UniStationTimeWindowEndsWithEnd) {
  Feed(0, records_.size());
  // The window runs from 10 s to 25 s after T0, the same times as the -ts and -te strings.
  const std::int64_t begin = T0 + 10 * 1000000LL, end = T0 + 25 * 1000000LL;
  Peer slinktool(PeerProgram("slinktool"), {"-v", "-s", "SHZ", "-ts", "2024-03-01T00:00:10", "-te",
                                            "2024-03-01T00:00:25", "-o", Path("window.mseed"), address_});
  // slinktool exits only after the server sends END for the finished window, so a timeout here
  // means END never came.
  ASSERT_TRUE(slinktool.WaitForExit(15000)) << "no END: " << slinktool.Output().toStdString();
  EXPECT_TRUE(slinktool.Output().contains("End of selected time window")) << slinktool.Output().toStdString();
  const auto expected = Only([&](const MiniSeedRecord& r) {
    // A record counts if it overlaps the window at all, so a record that starts before 00:00:10
    // but ends after it is expected too.
    return r.channel == "SHZ" && r.endTimeUs >= begin && r.startTimeUs <= end;
  });
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadAll(Path("window.mseed").toStdString()), Concatenate(expected));
}

// The first client saves its last sequence numbers to the state file when it stops. The second
// client resumes from there and gets the records fed while nobody was connected, so first + second
// must equal every VORN record exactly once.
TEST_F(SlinktoolTest, ResumeWithStateFileHasNoDuplicatesAndNoHoles) {
  const auto vorn = [](const MiniSeedRecord& r) { return r.station == "VORN"; };
  const std::size_t third = records_.size() / 3;
  {
    Peer first(PeerProgram("slinktool"),
               {"-x", Path("state"), "-S", "XX_VORN", "-o", Path("first.mseed"), address_});
    ASSERT_TRUE(WaitForStreamingClients(1)) << first.Output().toStdString();
    Feed(0, third);
    // Only the VORN records among the first third are expected, because the selector leaves OTHR
    // out.
    const std::size_t want = Concatenate(Only(vorn, 0, third)).size();
    ASSERT_TRUE(WaitFor([&] { return ReadAll(Path("first.mseed").toStdString()).size() >= want; }, 10000));
    first.Terminate();  // saves its state file
  }
  Feed(third, third);  // while nobody listens
  Peer second(PeerProgram("slinktool"),
              {"-x", Path("state"), "-S", "XX_VORN", "-o", Path("second.mseed"), address_});
  ASSERT_TRUE(WaitForStreamingClients(1)) << second.Output().toStdString();
  // Feeding from 2 * third to the end covers what the two earlier Feed calls left out, including
  // the remainder when the size is not divisible by three.
  Feed(2 * third, records_.size());
  const std::string all = Concatenate(Only(vorn));
  const bool complete = WaitFor(
      [&] {
        return ReadAll(Path("first.mseed").toStdString()).size() +
                   ReadAll(Path("second.mseed").toStdString()).size() >=
               all.size();
      },
      10000);
  second.Terminate();
  ASSERT_TRUE(complete) << second.Output().toStdString();
  EXPECT_EQ(ReadAll(Path("first.mseed").toStdString()) + ReadAll(Path("second.mseed").toStdString()), all);
}

TEST_F(SlinktoolTest, DialUpFetchGetsTheRingThenEnds) {
  Feed(0, records_.size());
  // With -d, slinktool takes what the ring holds and then disconnects, so its exit within the
  // timeout is part of the check.
  Peer slinktool(PeerProgram("slinktool"), {"-d", "-S", "XX_OTHR", "-o", Path("fetch.mseed"), address_});
  ASSERT_TRUE(slinktool.WaitForExit(15000)) << slinktool.Output().toStdString();
  EXPECT_EQ(ReadAll(Path("fetch.mseed").toStdString()),
            Concatenate(Only([](const MiniSeedRecord& r) { return r.station == "OTHR"; })));
}

TEST_F(SlinktoolTest, ListsStationsAndStreams) {
  Feed(0, records_.size());
  Peer stations(PeerProgram("slinktool"), {"-L", address_});
  ASSERT_TRUE(stations.WaitForExit(10000));
  const QString l = stations.Output();
  EXPECT_TRUE(l.contains("XX_VORN") && l.contains("XX_OTHR")) << l.toStdString();
  Peer streams(PeerProgram("slinktool"), {"-Q", address_});
  ASSERT_TRUE(streams.WaitForExit(10000));
  const QString q = streams.Output();
  for (const char* s : {"00_SHZ", "00_SHN", "00_SHE"}) EXPECT_TRUE(q.contains(s)) << q.toStdString();
  // The stream listing gives each stream's earliest data, which is T0.
  EXPECT_TRUE(q.contains("2024/03/01 00:00:00")) << q.toStdString();
  Peer id(PeerProgram("slinktool"), {"-I", address_});
  ASSERT_TRUE(id.WaitForExit(10000));
  EXPECT_TRUE(id.Output().contains("SeedLink v3.1 (velmont)")) << id.Output().toStdString();
}

// INFO GAPS and INFO CONNECTIONS as slinktool prints them: the 20 s the logger did not send, and the
// client streaming beside it (a loopback client may see the others).
TEST_F(SlinktoolTest, GapsAndConnectionsAsSlinktoolReadsThem) {
  Feed(0, records_.size());
  // VORN SHZ first covered 4000 samples at 100 samples/s, from 00:00:00 to 00:00:39.99. These 1000
  // samples start at T0 + 60 s and end at 00:01:09.99, so the gap reported runs from 39.99 to
  // 01:00.0000.
  const auto later = PackRecords("VORN", "SHZ", T0 + 60 * 1000000LL, 100, 1000);
  for (const auto& r : later) server_->TakeRecord(r.record);
  Peer gaps(PeerProgram("slinktool"), {"-G", address_});
  ASSERT_TRUE(gaps.WaitForExit(10000));
  const QString g = gaps.Output();
  EXPECT_TRUE(
      g.contains("XX_VORN      00_SHZ        2024/03/01 00:00:00.0000 - 2024/03/01 00:01:09.9900\n"
                 "  Gap: 2024/03/01 00:00:39.9900 - 2024/03/01 00:01:00.0000\n"))
      << g.toStdString();
  EXPECT_EQ(g.count("Gap:"), 1) << "the other streams have none";

  Peer streaming(PeerProgram("slinktool"), {"-S", "XX_VORN:SHZ", "-o", Path("live.mseed"), address_});
  ASSERT_TRUE(WaitForStreamingClients(1)) << streaming.Output().toStdString();
  Feed(0, 12);
  // At least two packets must have gone out before the connection list is asked for, so the client
  // shows a real transmit count.
  ASSERT_TRUE(WaitFor([&] { return server_->PacketsSent() >= 2; }, 10000));
  Peer connections(PeerProgram("slinktool"), {"-f", "-C", address_});
  ASSERT_TRUE(connections.WaitForExit(10000));
  const QString c = connections.Output();
  EXPECT_TRUE(c.contains(QRegularExpression("127.0.0.1 \\[:\\d+\\], connected at 20\\d\\d/")))
      << c.toStdString();
  EXPECT_TRUE(c.contains("Station ID: XX_VORN")) << c.toStdString();
  EXPECT_TRUE(c.contains("Selector: SHZ")) << c.toStdString();
  // The transmit count printed by slinktool must match the server's own counter, read after the
  // listing has exited.
  EXPECT_TRUE(c.contains(QString("Transmit: %1 packets").arg(server_->PacketsSent()))) << c.toStdString();
}

}  // namespace
}  // namespace velmont::live
