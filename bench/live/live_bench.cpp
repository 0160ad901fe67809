// What serving SeedLink costs: the fullest line (6 channels x 1840 samples/s) packed into records
// and handed to the server in real time for 20 s, once with 32 slinktool clients and once with none;
// the difference in this process's CPU time is the cost of serving them. One more client inside this
// process measures the time from TakeRecord (the export stage hands the record out) to the whole
// packet read on the client's side.
//
//   velmont_live_bench [SECONDS] [CLIENTS]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "LiveSupport.h"
#include "SeedLinkServer.h"

using namespace velmont;
using namespace velmont::live;

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Result {
  double cpuSeconds = 0;
  std::vector<double> latencyMs;
  std::size_t records = 0;
};

Result Run(const std::vector<PackedRecord>& records, double seconds, int clients) {
  SeedLinkSettings settings;
  settings.port = 0;
  SeedLinkServer server(settings);
  QString error;
  server.Listen(error);
  const QString address = QString("127.0.0.1:%1").arg(server.Port());
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < clients; ++i)
    peers.push_back(
        std::make_unique<Peer>(PeerProgram("slinktool"), QStringList{"-o", "/dev/null", address}));

  // The measuring client: uni-station DATA, reads "SL" + 6 hex digits + 512 bytes.
  QTcpSocket probe;
  probe.connectToHost(QHostAddress::LocalHost, server.Port());
  probe.waitForConnected(3000);
  probe.write("DATA\r\n");
  WaitFor([&] { return server.StreamingClientCount() == clients + 1; }, 20000);

  QElapsedTimer clock;
  std::map<unsigned, qint64> handedOutNs;  // by wire sequence number
  Result r;
  QByteArray pending;
  QObject::connect(&probe, &QTcpSocket::readyRead, [&] {
    pending += probe.readAll();
    while (pending.size() >= 520) {
      const unsigned seq = pending.mid(2, 6).toUInt(nullptr, 16);
      if (auto it = handedOutNs.find(seq); it != handedOutNs.end())
        r.latencyMs.push_back(static_cast<double>(clock.nsecsElapsed() - it->second) / 1e6);
      pending.remove(0, 520);
    }
  });

  // Records go out when their last sample has "arrived": in data time, paced by the wall clock.
  const std::int64_t t0 = records.front().record.startTimeUs;
  std::size_t next = 0;
  QTimer feeder;
  QObject::connect(&feeder, &QTimer::timeout, [&] {
    const std::int64_t now = t0 + clock.nsecsElapsed() / 1000;
    while (next < records.size() && records[next].record.endTimeUs <= now) {
      handedOutNs[static_cast<unsigned>(server.Ring().NextSequence() & 0xFFFFFF)] = clock.nsecsElapsed();
      server.TakeRecord(records[next++].record);
    }
  });
  const double cpuBefore = CpuSeconds();
  clock.start();
  feeder.start(5);
  WaitFor([&] { return clock.elapsed() > static_cast<qint64>(seconds * 1000); },
          static_cast<int>(seconds * 1000) + 5000);
  feeder.stop();
  r.cpuSeconds = CpuSeconds() - cpuBefore;
  r.records = next;
  for (auto& p : peers) p->Kill();
  return r;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
  const int clients = argc > 2 ? std::atoi(argv[2]) : 32;
  if (!PeersBuilt()) {
    std::fprintf(stderr, "the reference peers are not built (target peers)\n");
    return 1;
  }
  const std::int64_t start = 1709251200LL * 1000000;
  const int samples = static_cast<int>(1840 * (seconds + 2));
  std::vector<std::vector<PackedRecord>> channels;
  for (const char* cha : {"SHZ", "SHN", "SHE"}) {
    channels.push_back(PackRecords("VORN", cha, start, 1840, samples, "XX", "00"));
    channels.push_back(PackRecords("VORN", cha, start, 1840, samples, "XX", "10"));
  }
  const std::vector<PackedRecord> records = Interleave(std::move(channels));

  const Result idle = Run(records, seconds, 0);
  const Result served = Run(records, seconds, clients);
  const double extra = (served.cpuSeconds - idle.cpuSeconds) / seconds * 100;
  std::printf("records handed out: %zu in %.0f s (%.1f/s), 6 x 1840 samples/s\n", served.records, seconds,
              static_cast<double>(served.records) / seconds);
  std::printf("CPU of this process: %.2f%% of one core with 1 client, %.2f%% with %d more (slinktool)\n",
              idle.cpuSeconds / seconds * 100, served.cpuSeconds / seconds * 100, clients);
  std::printf("serving %d clients costs %.2f%% of one core\n", clients, extra);
  std::printf(
      "TakeRecord -> packet read by a client: median %.3f ms, p99 %.3f ms (%zu packets, with %d clients)\n",
      Percentile(served.latencyMs, 0.5), Percentile(served.latencyMs, 0.99), served.latencyMs.size(),
      clients);
  return 0;
}
