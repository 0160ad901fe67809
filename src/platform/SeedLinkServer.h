#pragma once
// The monitor's SeedLink 3.1 server: every finished miniSEED record goes into a ring of recent
// records and out to the clients that asked for it, as "SL" + six hex digits + the record.
// Everything happens on the acquisition's thread through Qt's non-blocking sockets: TakeRecord only
// appends to the ring and hands each client what its socket can take (a bounded queue per client);
// a client that cannot keep up, idles in the handshake, sends a line of more than 255 bytes or comes
// from outside the allowed networks is dropped with a log line. Nothing a client does makes the
// acquisition wait.
//
// The next sequence number is kept in a small file (beside the archive), so that the numbers carry
// on across a restart and a reconnecting client never mistakes new records for old ones.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RecordRing.h"
#include "RecordSink.h"
#include "SeedLinkInfo.h"

class QTcpServer;
class QTcpSocket;

namespace velmont {

class SeedLinkSession;

struct SeedLinkSettings {
  QHostAddress address = QHostAddress::LocalHost;
  quint16 port = 18000;  // 0: any free port (tests)
  std::size_t ringBytes = std::size_t{64} << 20;
  int maxClients = 32;
  int handshakeTimeoutMs = 30000;  // from connecting to streaming
  int stallTimeoutMs = 30000;      // a full send queue that does not move for this long
  std::size_t sendQueueBytes = std::size_t{128} << 10;
  std::vector<std::pair<QHostAddress, int>> allowed;  // besides loopback
  std::string sequenceFile;  // where the next sequence number is kept; empty: nowhere
};

// "10.0.0.0/8,192.168.1.7" -> networks; false (and the bad entry in error) when one is not a network.
bool ParseAllowList(const QString& text, std::vector<std::pair<QHostAddress, int>>& networks, QString& error);
// "[ADDR:]PORT" -> address and port.
bool ParseListenAddress(const QString& text, QHostAddress& address, quint16& port);

class SeedLinkServer : public QObject, public RecordSink {
  Q_OBJECT

 public:
  using LogFunction = std::function<void(const QString&)>;

  explicit SeedLinkServer(SeedLinkSettings settings, QObject* parent = nullptr);
  ~SeedLinkServer() override;

  // Opens the listening socket; false with the reason in error.
  bool Listen(QString& error);
  quint16 Port() const;
  void SetLog(LogFunction log) { log_ = std::move(log); }

  void TakeRecord(const MiniSeedRecord& record) override;
  void AcquisitionEnded() override;

  int ClientCount() const { return static_cast<int>(clients_.size()); }
  int StreamingClientCount() const;
  // Every client has been sent all it asked for of the records handed in so far.
  bool Drained() const;
  // Bytes waiting to go out to all clients (the sum of the bounded queues).
  std::size_t QueuedBytes() const;
  std::uint64_t PacketsSent() const { return packetsSent_; }
  const RecordRing& Ring() const { return ring_; }
  // Every client as INFO CONNECTIONS lists it.
  std::vector<SeedLinkConnection> Connections() const;

 signals:
  void statusChanged();

 private:
  struct Client;

  void OnNewConnection();
  void OnReadyRead(Client* c);
  void Serve(Client* c);
  void Drop(Client* c, const QString& why);
  void Remove(Client* c);
  void CheckTimeouts();
  void SaveSequence();
  void Log(const QString& line) const;

  SeedLinkSettings settings_;
  SeedLinkIdentity identity_;
  RecordRing ring_;
  QTcpServer* server_;
  std::vector<std::unique_ptr<Client>> clients_;
  QTimer watchdog_;
  QElapsedTimer sinceSaved_;
  std::uint64_t savedSequence_ = 0;
  std::uint64_t packetsSent_ = 0;
  LogFunction log_;
};

}  // namespace velmont
