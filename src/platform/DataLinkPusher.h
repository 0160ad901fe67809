#pragma once
// Pushes every finished miniSEED record to a ringserver (or SeisComP) over DataLink: one WRITE per
// record with an acknowledgement asked for, a window of records in flight, and on a lost connection
// a reconnect with back-off (1 s doubling to 30 s) that sends what waited. The records waiting are
// bounded; when the backlog is full the oldest are dropped and the loss reported (the archive on
// disk keeps the full copy). Non-blocking on the acquisition's event loop: TakeRecord only queues.
//
// DataLink framing, both ways: 'D' 'L', one byte of header length, the header text, then as many
// bytes of data as the header names.
//   client  "ID velmont:user:pid:arch"                     server  "ID DataLink ... :: caps"
//   client  "WRITE NET_STA_LOC_CHA/MSEED start end A 512" + record (times in microseconds)
//   server  "OK pktid 0"  or  "ERROR 0 size" + message
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "RecordSink.h"

class QTcpSocket;

namespace velmont {

struct DataLinkSettings {
  QString host = "127.0.0.1";
  quint16 port = 16000;
  std::size_t backlogBytes = std::size_t{64} << 20;
  int minBackoffMs = 1000;
  int maxBackoffMs = 30000;
  int inFlight = 32;  // WRITEs sent and not yet acknowledged
};

// "HOST:PORT" -> host and port.
bool ParseHostPort(const QString& text, QString& host, quint16& port);

class DataLinkPusher : public QObject, public RecordSink {
  Q_OBJECT

 public:
  using LogFunction = std::function<void(const QString&)>;

  explicit DataLinkPusher(DataLinkSettings settings, QObject* parent = nullptr);
  ~DataLinkPusher() override;

  void Start();  // connects; reconnects on its own from then on
  void SetLog(LogFunction log) { log_ = std::move(log); }

  void TakeRecord(const MiniSeedRecord& record) override;

  bool Connected() const { return ready_; }
  std::uint64_t RecordsAcknowledged() const { return acknowledged_; }
  std::uint64_t RecordsDropped() const { return dropped_; }
  std::uint64_t RecordsRefused() const { return refused_; }
  std::size_t RecordsWaiting() const { return backlog_.size() + inFlight_.size(); }

 signals:
  void statusChanged();

 private:
  struct Pending {
    QByteArray header;  // the WRITE command
    QByteArray record;
  };

  void Connect();
  void OnConnected();
  void OnReadyRead();
  void OnLost(const QString& why);
  void SendMore();
  void SendPacket(const QByteArray& header, const QByteArray& data);
  bool TakeReply(QByteArray& header, QByteArray& data);
  void Log(const QString& line) const;

  DataLinkSettings settings_;
  QTcpSocket* socket_;
  QTimer retry_;
  int backoffMs_;
  bool ready_ = false;
  bool lostReported_ = false;
  std::deque<Pending> backlog_;
  std::deque<Pending> inFlight_;
  std::size_t waitingBytes_ = 0;
  QByteArray received_;
  std::uint64_t acknowledged_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t droppedReported_ = 0;
  std::uint64_t refused_ = 0;
  LogFunction log_;
};

}  // namespace velmont
