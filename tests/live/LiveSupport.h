#pragma once
// Helpers of the live-output tests: miniSEED records packed by libmseed (as the export stage packs
// them), the reference peers (slinktool, ringserver) as child processes, and waiting on the event
// loop with a time limit.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RecordSink.h"

namespace velmont::live {

struct PackedRecord {
  std::vector<std::uint8_t> bytes;
  MiniSeedRecord record;  // points into bytes
};

// Steim-2 records of 512 bytes of a made-up signal: `count` records' worth of samples for
// NET.STA.LOC.CHA from startUs at rate samples/s (the last record may be partly filled).
std::vector<PackedRecord> PackRecords(const std::string& sta, const std::string& cha, std::int64_t startUs,
                                      double rate, int samples, const std::string& net = "XX",
                                      const std::string& loc = "00");
// The records of several streams, interleaved in the order of their start times (as an export
// stage hands them out).
std::vector<PackedRecord> Interleave(std::vector<std::vector<PackedRecord>> streams);

std::string Concatenate(const std::vector<PackedRecord>& records, std::size_t first = 0,
                        std::size_t count = static_cast<std::size_t>(-1));
std::string ReadAll(const std::filesystem::path& file);
// The records of a dump of 512-byte records, or of every file of an archive, grouped by stream
// (network, station, location, channel) in the order they were found.
std::map<std::string, std::string> ByStream(const std::string& dump);
std::map<std::string, std::string> ArchiveByStream(const QString& dir);

// Runs the event loop until done() or the time limit; returns done().
bool WaitFor(const std::function<bool()>& done, int timeoutMs);

QString PeerProgram(const char* name);  // the slinktool or ringserver built for the tests
bool PeersBuilt();
quint16 FreePort();
// A plain blocking socket to the server on loopback, -1 when refused; a small receive buffer makes a
// client that never reads fill up soon.
int Connect(quint16 port, int receiveBuffer = 0);

// A peer program with its output kept for the failure message.
class Peer {
 public:
  Peer(const QString& program, const QStringList& args, const QString& workDir = {});
  ~Peer();
  bool WaitForExit(int timeoutMs);
  void Terminate();  // SIGTERM, then waits for it
  void Kill();
  QString Output();
  int ExitCode() const { return process_.exitCode(); }

 private:
  QProcess process_;
  QString output_;
};

}  // namespace velmont::live
