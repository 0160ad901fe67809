// Clients that misbehave: garbage, a line without end, 200 connections that say nothing, one that
// never reads. Each is refused or dropped with a log line, the send queues stay bounded, and a
// well-behaved slinktool beside them still gets every record.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "LiveSupport.h"
#include "SeedLinkServer.h"

namespace velmont::live {
namespace {

constexpr std::int64_t T0 = 1709251200LL * 1000000;

void Send(int fd, const std::string& text) {
  (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

// What the server sent, read without waiting; "" once it closed.
std::string Drain(int fd, bool& closed) {
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    closed = n == 0;
    return out;
  }
}

TEST(SeedLinkHostileClients, AreRefusedOrDroppedAndTheGoodClientGetsEverything) {
  if (!PeersBuilt()) GTEST_SKIP() << "the reference peers are not built";
  QTemporaryDir dir;
  SeedLinkSettings settings;
  settings.port = 0;
  settings.handshakeTimeoutMs = 1500;
  settings.stallTimeoutMs = 1500;
  settings.sendQueueBytes = 16 << 10;
  SeedLinkServer server(settings);
  QStringList log;
  server.SetLog([&](const QString& line) { log << line; });
  QString error;
  ASSERT_TRUE(server.Listen(error));
  const quint16 port = server.Port();

  // The well-behaved client first, so that it holds a place.
  Peer slinktool(PeerProgram("slinktool"),
                 {"-o", dir.filePath("good.mseed"), QString("127.0.0.1:%1").arg(port)});
  ASSERT_TRUE(WaitFor([&] { return server.StreamingClientCount() == 1; }, 10000));

  const int garbage = Connect(port);
  Send(garbage, std::string("\x01\xff\x80 HELLO\r\nDATA zz\r\n\0\0\r\n", 24));
  const int endless = Connect(port);
  Send(endless, std::string(4000, 'A'));
  const int sleeper = Connect(port, 4096);  // asks for data and never reads it
  Send(sleeper, "DATA\r\n");
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(Connect(port));
    QCoreApplication::processEvents();  // the server accepts (or refuses) them as they come
  }
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(server.ClientCount(), settings.maxClients) << "the rest were refused";

  // About 1.5 MB of records while the hostile clients sit there.
  const auto records = PackRecords("VORN", "SHZ", T0, 200, 600000);
  std::size_t next = 0;
  std::size_t maxQueued = 0;
  const bool fed = WaitFor(
      [&] {
        for (int i = 0; i < 20 && next < records.size(); ++i) server.TakeRecord(records[next++].record);
        maxQueued = std::max(maxQueued, server.QueuedBytes());
        return next >= records.size() && server.StreamingClientCount() == 1;
      },
      30000);
  ASSERT_TRUE(fed) << log.join('\n').toStdString();
  ASSERT_TRUE(WaitFor(
      [&] { return ReadAll(dir.filePath("good.mseed").toStdString()).size() >= records.size() * 512; },
      20000));
  slinktool.Terminate();
  EXPECT_TRUE(ReadAll(dir.filePath("good.mseed").toStdString()) == Concatenate(records))
      << "the good client got every record, byte for byte";
  // Every queue is bounded (4 x its limit, and one reply): nothing piles up for the sleeper.
  EXPECT_LE(maxQueued,
            static_cast<std::size_t>(settings.maxClients) * (4 * settings.sendQueueBytes + 4096 + 520));

  bool closed = false;
  EXPECT_EQ(Drain(garbage, closed), "ERROR\r\nERROR\r\nERROR\r\n");
  Drain(endless, closed);
  EXPECT_TRUE(closed) << "a line of more than 255 bytes ends the connection";
  const QString all = log.join('\n');
  EXPECT_TRUE(all.contains("refused: too many clients")) << all.toStdString();
  EXPECT_TRUE(all.contains("longer than 255 bytes")) << all.toStdString();
  EXPECT_TRUE(all.contains("no data request within the handshake time")) << all.toStdString();
  EXPECT_TRUE(all.contains("too slow")) << all.toStdString();
  for (const int fd : idle) ::close(fd);
  for (const int fd : {garbage, endless, sleeper}) ::close(fd);
}

}  // namespace
}  // namespace velmont::live
