// The addresses the live outputs are given, and the DataLink backlog when no server is there.
#include <gtest/gtest.h>

#include "DataLinkPusher.h"
#include "LiveSupport.h"
#include "SeedLinkServer.h"

namespace velmont::live {
namespace {

// ParseListenAddress accepts a bare port (bound to loopback), IPv4 "address:port" or bracketed
// IPv6 "[address]:port". It is expected to refuse an empty string, a non-number, a host name, a
// port past the quint16 range (70000 > 65535) and a colon with no port after it.
TEST(LiveAddresses, ListenAddressAllowListAndHostPort) {
  QHostAddress address;
  quint16 port = 0;
  ASSERT_TRUE(ParseListenAddress("18000", address, port));
  EXPECT_EQ(address, QHostAddress(QHostAddress::LocalHost)) << "loopback unless an address is given";
  EXPECT_EQ(port, 18000);
  ASSERT_TRUE(ParseListenAddress("0.0.0.0:18001", address, port));
  EXPECT_EQ(address, QHostAddress("0.0.0.0"));
  ASSERT_TRUE(ParseListenAddress("[::1]:18002", address, port));
  EXPECT_EQ(address, QHostAddress("::1"));
  for (const char* bad : {"", "x", "host:18000", "1.2.3.4:70000", "1.2.3.4:"})
    EXPECT_FALSE(ParseListenAddress(bad, address, port)) << bad;

  // Each allow-list entry becomes an (address, prefix length) pair in input order, and spaces
  // after commas are tolerated. A plain address gets -1 as its prefix, and on failure error names
  // the entry that did not parse.
  std::vector<std::pair<QHostAddress, int>> nets;
  QString error;
  ASSERT_TRUE(ParseAllowList("10.0.0.0/8, 192.168.1.7,fd00::/8", nets, error));
  ASSERT_EQ(nets.size(), 3u);
  EXPECT_TRUE(QHostAddress("10.200.3.4").isInSubnet(nets[0]));
  EXPECT_EQ(nets[1].second, -1) << "a single host";
  EXPECT_FALSE(ParseAllowList("10.0.0.0/8,not-a-net", nets, error));
  EXPECT_EQ(error, "not-a-net");

  // ParseHostPort needs both parts: a name without a port, or a port without a name, is refused.
  QString host;
  ASSERT_TRUE(ParseHostPort("ring.example.org:18000", host, port));
  EXPECT_EQ(host, "ring.example.org");
  EXPECT_FALSE(ParseHostPort("ring.example.org", host, port));
  EXPECT_FALSE(ParseHostPort(":18000", host, port));
}

TEST(DataLinkBacklog, OldestRecordsDroppedAndReportedWhileNoServerIsThere) {
  DataLinkSettings s;
  s.port = FreePort();  // nobody listens there
  // 10 * 512 = 5120 bytes holds exactly ten 512-byte records. With more than 20 records pushed,
  // every record beyond those ten must be counted as dropped.
  s.backlogBytes = 10 * 512;
  s.minBackoffMs = 50;
  DataLinkPusher pusher(s);
  QStringList log;
  pusher.SetLog([&](const QString& line) { log << line; });
  pusher.Start();
  const auto records = PackRecords("VORN", "SHZ", 0, 100, 20000);
  ASSERT_GT(records.size(), 20u);
  for (const auto& r : records) pusher.TakeRecord(r.record);
  // A predicate that never holds makes WaitFor a 300 ms sleep, which allows several connection
  // attempts at the 50 ms minimum back-off.
  WaitFor([] { return false; }, 300);
  EXPECT_FALSE(pusher.Connected());
  EXPECT_EQ(pusher.RecordsWaiting(), 10u);
  EXPECT_EQ(pusher.RecordsDropped(), records.size() - 10);
  const QString all = log.join('\n');
  EXPECT_TRUE(all.contains("backlog full")) << all.toStdString();
  EXPECT_TRUE(all.contains("retrying")) << all.toStdString();
}

}  // namespace
}  // namespace velmont::live
