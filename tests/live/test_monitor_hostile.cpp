// The real monitor at the fullest line (6 channels x 1840 samples/s over a pseudo-terminal) while
// SeedLink clients misbehave all at once: garbage, a line without end, 200 idle connections, one
// that asks for data and never reads, one that asks for INFO over and over and never reads. The
// acquisition keeps up (the recording is byte for byte the simulator's stream, no block or sps
// error), a well-behaved slinktool still gets the archive's records, and the monitor's memory
// stays bounded while the clients push and after they are gone.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <random>

#include "LiveSupport.h"

namespace velmont::live {
namespace {

const QStringList SimArgs = {"--channels", "6",      "--rate", "1840",    "--baud",
                             "460800",     "--seed", "7",      "--start", "2026-06-24 12:00:00"};

// Sends without waiting; the bytes the socket took (0 once the server is gone or the socket full).
std::size_t Push(int fd, const std::string& bytes) {
  const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// A line of /proc/PID/status in kB (VmRSS, VmHWM).
long StatusKb(qint64 pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// The finished recording holds 0xF0, the device's header and every stream byte after the header
// exactly as the simulator generates them, then the 56-byte end stamp and 0xEF.
void ExpectRecordingIsTheGeneratedStream(const std::string& rec, const std::string& ref) {
  const std::size_t headerAt = ref.find('\xF0');
  ASSERT_NE(headerAt, std::string::npos);
  std::size_t h = 0;
  while (static_cast<unsigned char>(ref[headerAt + 1 + h]) < 0x80) ++h;
  ASSERT_GT(rec.size(), 1 + h + 57);
  const std::size_t body = rec.size() - 1 - h - 57;
  EXPECT_TRUE(rec.compare(0, 1 + h, ref, headerAt, 1 + h) == 0) << "the device's header block";
  EXPECT_TRUE(rec.compare(1 + h, body, ref, headerAt + 1 + h, body) == 0)
      << "the recorded stream differs from the generated one";
  EXPECT_EQ(static_cast<unsigned char>(rec[1 + h + body]), 0xE0);
  EXPECT_EQ(static_cast<unsigned char>(rec.back()), 0xEF);
  std::printf("recorded stream bytes: %zu after a %zu-byte header\n", body, h);
}

TEST(MonitorHostileClients, TheAcquisitionKeepsUpAndMemoryStaysBounded) {
  if (!PeersBuilt()) GTEST_SKIP() << "the reference peers are not built";
  QTemporaryDir dir;
  const QString run = dir.filePath("run"), arch = dir.filePath("arch");
  QDir().mkpath(run);
  Peer sim(VELMONT_SIM_EXE, QStringList{"--pty"} + SimArgs);
  ASSERT_TRUE(WaitFor([&] { return sim.Output().contains("/dev/"); }, 10000));
  const QString pty = sim.Output().split('\n').first().trimmed();
  const quint16 port = FreePort();
  const QString address = QString("127.0.0.1:%1").arg(port);

  QProcess monitor;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("ASAN_OPTIONS", "quarantine_size_mb=1");  // freed memory must not read as growth
  monitor.setProcessEnvironment(env);
  monitor.setStandardOutputFile(QProcess::nullDevice());
  monitor.setStandardErrorFile(dir.filePath("monitor.err"));
  monitor.start(VELMONT_EXE, QStringList{"--headless", "--port", pty, "--baud", "460800", "--channels", "6",
                                         "--rate", "1840", "--save-stream", "--save-errors", "--dir", run,
                                         "--mseed", arch, "--mseed-latency", "1", "--seedlink", address});
  ASSERT_TRUE(monitor.waitForStarted(5000));
  const qint64 pid = monitor.processId();
  ASSERT_TRUE(WaitFor(
      [&] {
        Peer id(PeerProgram("slinktool"), {"-I", address});
        return id.WaitForExit(2000) && id.Output().contains("velmont");
      },
      15000));
  Peer good(PeerProgram("slinktool"),
            {"-ts", "2000-01-01T00:00:00", "-o", dir.filePath("live.mseed"), address});
  WaitFor([] { return false; }, 2000);
  const long before = StatusKb(pid, "VmRSS");

  const int garbage = Connect(port);
  const int endless = Connect(port);
  const int sleeper = Connect(port, 4096);
  Push(sleeper, "DATA\r\n");
  const int asker = Connect(port, 4096);
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) idle.push_back(Connect(port));

  // 12 s of pushing: random bytes, 'A's without a line end, INFO requests nobody reads the answers
  // to (2 MB of them would ask for about 120 MB of replies).
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  const std::string endlessChunk(65536, 'A');
  std::string questions;
  for (int i = 0; i < 1000; ++i) questions += "INFO ID\r\n";
  std::size_t endlessSent = 0, asked = 0;
  long peak = 0;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 12000) {
    for (char& c : noise) c = static_cast<char>(random());
    Push(garbage, noise);
    if (endlessSent < (std::size_t{64} << 20)) endlessSent += Push(endless, endlessChunk);
    if (asked < (std::size_t{2} << 20)) asked += Push(asker, questions);
    peak = std::max(peak, StatusKb(pid, "VmRSS"));
    QThread::msleep(100);
  }
  for (const int fd : idle) ::close(fd);
  for (const int fd : {garbage, endless, sleeper, asker}) ::close(fd);
  WaitFor([] { return false; }, 3000);
  const long after = StatusKb(pid, "VmRSS"), highWater = StatusKb(pid, "VmHWM");
  std::printf(
      "monitor VmRSS: %ld kB before the hostile clients, at most %ld kB among them, %ld kB after; "
      "VmHWM %ld kB; the endless line took %zu bytes, the INFO asker %zu\n",
      before, peak, after, highWater, endlessSent, asked);
  EXPECT_LT(peak - before, 64 * 1024) << "memory grew with what the clients sent";

  monitor.terminate();  // STOP: the last records are packed, archived and sent
  ASSERT_TRUE(monitor.waitForFinished(15000));
  const std::string err = ReadAll(dir.filePath("monitor.err").toStdString());
  EXPECT_EQ(monitor.exitCode(), 0) << err;
  EXPECT_EQ(err.find("input queue"), std::string::npos) << err;
  EXPECT_NE(err.find("refused: too many clients"), std::string::npos) << err;
  EXPECT_NE(err.find("longer than 255 bytes"), std::string::npos) << err;
  EXPECT_NE(err.find("too slow: its send queue is full"), std::string::npos) << "the INFO asker: " << err;
  WaitFor([] { return false; }, 1000);
  good.Terminate();

  // No block, sps or second error beyond the first second mark's, which the rules give.
  EXPECT_EQ(ReadAll((run + "/error.csv").toStdString()), ":: ; 1; sec\r\n");
  std::string recording;
  for (const QString& name : QDir(run).entryList(QDir::Files))
    if (name != "error.csv") recording = ReadAll((run + "/" + name).toStdString());
  Peer reference(VELMONT_SIM_EXE,
                 QStringList{"--out", dir.filePath("reference.bin"), "--seconds", "90"} + SimArgs);
  ASSERT_TRUE(reference.WaitForExit(60000));
  ExpectRecordingIsTheGeneratedStream(recording, ReadAll(dir.filePath("reference.bin").toStdString()));
  const auto archive = ArchiveByStream(arch);
  EXPECT_EQ(archive.size(), 6u);
  EXPECT_EQ(ByStream(ReadAll(dir.filePath("live.mseed").toStdString())), archive);
}

}  // namespace
}  // namespace velmont::live
