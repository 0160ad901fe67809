/*
 * Test helpers in several groups. PackRecords builds miniSEED records with libmseed and records
 * each one's stream and time span. Interleave merges several streams in end-time order, and
 * Concatenate, ByStream and ArchiveByStream join or regroup raw record bytes. WaitFor pumps the Qt
 * event loop while polling a condition. Peer wraps a child process, and Connect and FreePort
 * provide loopback sockets.
 */
#include "LiveSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libmseed.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace velmont::live {

namespace {

void Collect(char* record, int length, void* handlerData) {
  auto* out = static_cast<std::vector<std::vector<std::uint8_t>>*>(handlerData);
  // Copies each packed record, since libmseed reuses its buffer for the next record.
  out->emplace_back(record, record + length);
}

}  // namespace

std::vector<PackedRecord> PackRecords(const std::string& sta, const std::string& cha, std::int64_t startUs,
                                      double rate, int samples, const std::string& net,
                                      const std::string& loc) {
  std::vector<std::int32_t> data(static_cast<std::size_t>(samples));
  // A sine of amplitude 20000 plus a small sawtooth, truncated toward zero. For example, i=1 gives
  // 20000·sin(0.05)≈999.6, plus 31, which is 1030.
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<std::int32_t>(20000 * std::sin(static_cast<double>(i) * 0.05) +
                                        static_cast<double>(i % 17) * 31);
  MSRecord* msr = msr_init(nullptr);
  // The copy length is the field size minus one, so the final terminator set by msr_init stays in
  // place; longer names are cut short.
  std::strncpy(msr->network, net.c_str(), sizeof msr->network - 1);
  std::strncpy(msr->station, sta.c_str(), sizeof msr->station - 1);
  std::strncpy(msr->location, loc.c_str(), sizeof msr->location - 1);
  std::strncpy(msr->channel, cha.c_str(), sizeof msr->channel - 1);
  msr->starttime = startUs;
  msr->samprate = rate;
  msr->reclen = 512;
  msr->record = nullptr;
  msr->encoding = DE_STEIM2;
  // Big-endian records of 512 bytes.
  msr->byteorder = 1;
  msr->dataquality = 'D';
  msr->datasamples = data.data();
  msr->numsamples = samples;
  msr->sampletype = 'i';
  std::vector<std::vector<std::uint8_t>> raw;
  std::int64_t packed = 0;
  // The flush flag 1 also packs the leftover samples into a last, partly filled record.
  msr_pack(msr, Collect, &raw, &packed, 1, 0);
  // The samples belong to data, so the pointer is cleared before msr_free, which would otherwise
  // free it.
  msr->datasamples = nullptr;
  msr_free(&msr);

  std::vector<PackedRecord> out;
  out.reserve(raw.size());
  for (auto& bytes : raw) {
    PackedRecord& p = out.emplace_back();
    p.bytes = std::move(bytes);
    MSRecord* parsed = nullptr;
    // With the data flag 0, only the header is parsed, for the start time; msr_endtime then
    // derives the end time from the sample count and rate.
    msr_unpack(reinterpret_cast<char*>(p.bytes.data()), static_cast<int>(p.bytes.size()), &parsed, 0, 0);
    p.record.network = net;
    p.record.station = sta;
    p.record.location = loc;
    p.record.channel = cha;
    p.record.startTimeUs = parsed->starttime;
    p.record.endTimeUs = msr_endtime(parsed);
    msr_free(&parsed);
    p.record.bytes = p.bytes.data();
    p.record.length = p.bytes.size();
  }
  return out;
}

std::vector<PackedRecord> Interleave(std::vector<std::vector<PackedRecord>> streams) {
  std::vector<PackedRecord> all;
  for (auto& s : streams)
    for (auto& r : s) all.push_back(std::move(r));
  std::stable_sort(all.begin(), all.end(), [](const PackedRecord& a, const PackedRecord& b) {
    // stable_sort keeps records with equal end times in the order their streams were passed.
    return a.record.endTimeUs < b.record.endTimeUs;  // a record is handed out once it is full
  });
  // Each record's pointer is set again to its own bytes after the moves.
  for (auto& r : all) r.record.bytes = r.bytes.data();
  return all;
}

std::string Concatenate(const std::vector<PackedRecord>& records, std::size_t first, std::size_t count) {
  std::string out;
  // Stops at whichever comes first: count records or the end of the list. A first value past the
  // end yields an empty string.
  for (std::size_t i = first; i < records.size() && i - first < count; ++i)
    out.append(reinterpret_cast<const char*>(records[i].bytes.data()), records[i].bytes.size());
  return out;
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    // On timeout this returns false without checking done() one last time.
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);  // the test's own loop; the server under test never sleeps
  }
  return true;
}

QString PeerProgram(const char* name) {
  return QString(VELMONT_PEERS_DIR "/") + name;
}

bool PeersBuilt() {
  return std::filesystem::exists(VELMONT_PEERS_DIR "/slinktool") &&
         std::filesystem::exists(VELMONT_PEERS_DIR "/ringserver");
}

int Connect(quint16 port, int receiveBuffer) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The buffer size is set before connect.
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  // The probe closes when it goes out of scope, so the port is free only at that moment and
  // another process could take it before the test binds it.
  return probe.serverPort();
}

Peer::Peer(const QString& program, const QStringList& args, const QString& workDir) {
  // Merging the channels lets Output hold stdout and stderr interleaved.
  process_.setProcessChannelMode(QProcess::MergedChannels);
  if (!workDir.isEmpty()) process_.setWorkingDirectory(workDir);
  process_.start(program, args);
  process_.waitForStarted(5000);
}

Peer::~Peer() {
  Kill();
}

bool Peer::WaitForExit(int timeoutMs) {
  return WaitFor([this] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
}

void Peer::Terminate() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  // Falls back to SIGKILL if the peer is still running after 5 s.
  if (!WaitForExit(5000)) Kill();
}

void Peer::Kill() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(5000);
}

QString Peer::Output() {
  // readAll drains what the process has written so far, so output_ keeps the earlier text.
  output_ += QString::fromLocal8Bit(process_.readAll());
  return output_;
}

std::map<std::string, std::string> ByStream(const std::string& dump) {
  std::map<std::string, std::string> out;
  // Bytes 8–19 of the fixed header hold station, location, channel and network, which together
  // form the key. A trailing piece shorter than 512 bytes is ignored.
  for (std::size_t at = 0; at + 512 <= dump.size(); at += 512)
    out[dump.substr(at + 8, 12)] += dump.substr(at, 512);
  return out;
}

std::map<std::string, std::string> ArchiveByStream(const QString& dir) {
  std::map<std::string, std::string> out;
  QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    // Files ending in .seq are skipped.
    if (file.endsWith(".seq")) continue;
    for (auto& [key, records] : ByStream(ReadAll(file.toStdString()))) out[key] += records;
  }
  return out;
}

}  // namespace velmont::live
