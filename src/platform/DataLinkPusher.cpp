/*
 * Sends miniSEED records to a DataLink server over one TCP socket without blocking. TakeRecord
 * queues each record in backlog_, and SendMore moves records into inFlight_ once the server has
 * answered the ID packet. OnReadyRead splits the reply stream into packets with TakeReply and
 * matches each OK or ERROR to the oldest record in flight. OnLost puts the records in flight back
 * at the head of the backlog, aborts the socket and arms retry_, whose delay doubles up to the
 * maximum; a server ID reply resets it.
 */
#include "DataLinkPusher.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QSysInfo>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>

namespace velmont {

namespace {
// Two magic bytes and the one-byte header length that start every packet, in both directions.
constexpr int PreHeader = 3;  // 'D' 'L' length
}

bool ParseHostPort(const QString& text, QString& host, quint16& port) {
  const qsizetype colon = text.lastIndexOf(':');
  // The last colon splits host from port, so "[::1]:16000" gives host "::1" and port 16000; a
  // leading colon or none at all is rejected.
  if (colon <= 0) return false;
  host = text.left(colon);
  if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
  bool ok = false;
  const uint p = text.mid(colon + 1).toUInt(&ok);
  // Port 0 and anything above 65535 are rejected.
  if (!ok || p == 0 || p > 65535) return false;
  port = static_cast<quint16>(p);
  return true;
}

// settings_ is declared before backoffMs_, so the minimum is read from the moved-in settings.
DataLinkPusher::DataLinkPusher(DataLinkSettings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      socket_(new QTcpSocket(this)),
      backoffMs_(settings_.minBackoffMs) {
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, &DataLinkPusher::Connect);
  connect(socket_, &QTcpSocket::connected, this, &DataLinkPusher::OnConnected);
  connect(socket_, &QTcpSocket::readyRead, this, &DataLinkPusher::OnReadyRead);
  connect(socket_, &QTcpSocket::disconnected, this, [this] { OnLost("connection closed"); });
  connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    // Only errors on a socket that is not connected, such as a refused connect, count as a loss
    // here; a connected socket's loss arrives through disconnected.
    if (socket_->state() != QAbstractSocket::ConnectedState) OnLost(socket_->errorString());
  });
}

DataLinkPusher::~DataLinkPusher() {
  // Cuts the socket's signals so that it cannot call OnLost while this object is being destroyed.
  socket_->disconnect(this);
}

void DataLinkPusher::Log(const QString& line) const {
  if (log_)
    log_(line);
  else
    std::fprintf(stderr, "velmont: datalink: %s\n", line.toLocal8Bit().constData());
}

void DataLinkPusher::Start() {
  Connect();
}

void DataLinkPusher::Connect() {
  // A retry while a connect is pending or up does nothing; bytes left from the old connection are
  // dropped.
  if (socket_->state() != QAbstractSocket::UnconnectedState) return;
  received_.clear();
  socket_->connectToHost(settings_.host, settings_.port);
}

void DataLinkPusher::OnConnected() {
  const QByteArray id = "ID velmont:" + qgetenv("USER") + ":" + QByteArray::number(getpid()) + ":" +
                        QSysInfo::currentCpuArchitecture().toLatin1();
  // No data follows the ID, and records wait until the server's own ID reply sets ready_.
  SendPacket(id, {});
}

void DataLinkPusher::OnLost(const QString& why) {
  const bool wasReady = ready_;
  ready_ = false;
  // Whatever was in flight is sent again: the server may not have it.
  while (!inFlight_.empty()) {
    // Taking from the back keeps the order: in flight A,B,C before backlog D gives A,B,C,D.
    backlog_.push_front(std::move(inFlight_.back()));
    inFlight_.pop_back();
  }
  // A loss of a ready link is always logged; failed retries after it are logged only once until
  // the next ID reply.
  if (wasReady || !lostReported_) {
    Log(QString("%1:%2: %3; retrying").arg(settings_.host).arg(settings_.port).arg(why));
    lostReported_ = true;
  }
  socket_->abort();
  // One loss can reach OnLost twice (an error, then disconnected); the active timer keeps it to
  // one retry and one doubling, so delays run 1 s, 2 s, 4 s and so on up to 30 s.
  if (!retry_.isActive()) {
    retry_.start(backoffMs_);
    backoffMs_ = std::min(settings_.maxBackoffMs, backoffMs_ * 2);
  }
  emit statusChanged();
}

void DataLinkPusher::SendPacket(const QByteArray& header, const QByteArray& data) {
  QByteArray wire;
  wire.reserve(PreHeader + header.size() + data.size());
  wire.append("DL");
  wire.append(static_cast<char>(header.size()));
  wire.append(header);
  wire.append(data);
  socket_->write(wire);
}

bool DataLinkPusher::TakeReply(QByteArray& header, QByteArray& data) {
  if (received_.size() < PreHeader) return false;
  if (received_[0] != 'D' || received_[1] != 'L') {
    OnLost("not a DataLink server");
    return false;
  }
  // Read unsigned, so the header is 0 to 255 bytes long.
  const int headerLength = static_cast<unsigned char>(received_[2]);
  if (received_.size() < PreHeader + headerLength) return false;
  header = received_.mid(PreHeader, headerLength);
  // "OK|ERROR value size": size bytes of message follow.
  qsizetype dataLength = 0;
  const QList<QByteArray> words = header.split(' ');
  // Only OK and ERROR carry data, sized by their third word: "ERROR 0 12" is followed by 12 bytes
  // of message, while an ID reply carries none.
  if ((words[0] == "OK" || words[0] == "ERROR") && words.size() >= 3) dataLength = words[2].toLongLong();
  if (dataLength < 0 || dataLength > 65536) {
    OnLost("bad reply from the server");
    return false;
  }
  if (received_.size() < PreHeader + headerLength + dataLength) return false;
  data = received_.mid(PreHeader + headerLength, dataLength);
  // Consumes exactly one packet; the caller's loop takes the next.
  received_.remove(0, PreHeader + headerLength + dataLength);
  return true;
}

void DataLinkPusher::OnReadyRead() {
  received_.append(socket_->readAll());
  QByteArray header, data;
  // Stops once OnLost has aborted the socket, since the buffer is then no longer trusted.
  while (socket_->state() == QAbstractSocket::ConnectedState && TakeReply(header, data)) {
    if (header.startsWith("ID ")) {
      ready_ = true;
      lostReported_ = false;
      backoffMs_ = settings_.minBackoffMs;
      Log(QString("connected to %1:%2").arg(settings_.host).arg(settings_.port));
      emit statusChanged();
    } else if (!inFlight_.empty() && (header.startsWith("OK") || header.startsWith("ERROR"))) {
      // Replies come in the order of the WRITEs.
      if (header.startsWith("OK")) {
        ++acknowledged_;
      } else {
        ++refused_;
        Log(QString("record refused by the server: %1").arg(QString::fromLatin1(data)));
      }
      // waitingBytes_ counts bytes both in the backlog and in flight, and is clamped so it cannot
      // wrap below zero.
      waitingBytes_ -= std::min(waitingBytes_, static_cast<std::size_t>(inFlight_.front().record.size()));
      inFlight_.pop_front();
    }
  }
  SendMore();
  emit statusChanged();
}

void DataLinkPusher::SendMore() {
  if (!ready_) return;
  // At most settings_.inFlight WRITEs, 32 by default, wait for an answer at a time.
  while (!backlog_.empty() && static_cast<int>(inFlight_.size()) < settings_.inFlight) {
    SendPacket(backlog_.front().header, backlog_.front().record);
    inFlight_.push_back(std::move(backlog_.front()));
    backlog_.pop_front();
  }
}

void DataLinkPusher::TakeRecord(const MiniSeedRecord& record) {
  Pending p;
  p.header = QByteArray("WRITE ") +
             QByteArray::fromStdString(record.network + "_" + record.station + "_" + record.location + "_" +
                                       record.channel) +
             "/MSEED " + QByteArray::number(qlonglong{record.startTimeUs}) + " " +
             QByteArray::number(qlonglong{record.endTimeUs}) + " A " +
             QByteArray::number(qulonglong{record.length});
  // The bytes are copied, so the queue does not rely on record.bytes after this call.
  p.record = QByteArray(reinterpret_cast<const char*>(record.bytes), static_cast<qsizetype>(record.length));
  waitingBytes_ += record.length;
  backlog_.push_back(std::move(p));
  // The oldest waiting records give way; those in flight may already be on the server.
  while (waitingBytes_ > settings_.backlogBytes && backlog_.size() > 1) {
    waitingBytes_ -= static_cast<std::size_t>(backlog_.front().record.size());
    backlog_.pop_front();
    ++dropped_;
  }
  // Logs the first drop, then once per 1000 more: drop 1 is reported, 2 to 1000 are not, 1001 is.
  if (dropped_ > droppedReported_ && (droppedReported_ == 0 || dropped_ - droppedReported_ >= 1000)) {
    Log(QString("backlog full: %1 records dropped so far (the archive keeps them)").arg(dropped_));
    droppedReported_ = dropped_;
  }
  // Does nothing until the server has answered the ID.
  SendMore();
}

}  // namespace velmont
