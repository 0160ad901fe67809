/*
 * Accepts SeedLink clients on a QTcpServer and gives each its own SeedLinkSession over the shared
 * record ring. Records enter through TakeRecord, which appends to the ring and serves the
 * streaming clients; readyRead feeds commands to the session and bytesWritten pulls more output,
 * both through Serve, which bounds what each socket queues. A watchdog timer drops clients that
 * miss the handshake time or stop reading. The ring's next sequence number is written to a file
 * from TakeRecord once a second has passed since the last save, when acquisition ends and on
 * destruction, and read back at construction.
 */
#include "SeedLinkServer.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>

#include "SeedLinkSession.h"

namespace velmont {

namespace {

std::int64_t NowUs() {
  return QDateTime::currentMSecsSinceEpoch() * 1000;
}

// The ring's first sequence number: the one saved in the file, or 1 when there is no file name,
// the file cannot be opened or its trimmed text is not an unsigned number.
std::uint64_t ReadSequence(const std::string& file) {
  if (file.empty()) return 1;
  QFile f(QString::fromStdString(file));
  if (!f.open(QIODevice::ReadOnly)) return 1;
  bool ok = false;
  const qulonglong v = f.readAll().trimmed().toULongLong(&ok);
  return ok ? v : 1;
}

bool Loopback(const QHostAddress& a) {
  if (a.isLoopback()) return true;
  bool mapped = false;
  const quint32 v4 = a.toIPv4Address(&mapped);
  return mapped && QHostAddress(v4).isLoopback();
}

}  // namespace

struct SeedLinkServer::Client {
  QTcpSocket* socket = nullptr;
  std::unique_ptr<SeedLinkSession> session;
  QString peer;
  std::int64_t connectedUs = 0;
  QElapsedTimer connected;
  QElapsedTimer lastProgress;  // the last time the socket took bytes (or had none waiting)
};

bool ParseAllowList(const QString& text, std::vector<std::pair<QHostAddress, int>>& networks,
                    QString& error) {
  for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
    const QString entry = part.trimmed();
    const auto net = entry.contains('/') ? QHostAddress::parseSubnet(entry)
                                         : std::pair<QHostAddress, int>(QHostAddress(entry), -1);
    if (net.first.isNull()) {
      error = entry;
      return false;
    }
    networks.push_back(net);
  }
  return true;
}

bool ParseListenAddress(const QString& text, QHostAddress& address, quint16& port) {
  const qsizetype colon = text.lastIndexOf(':');
  address = QHostAddress::LocalHost;
  if (colon >= 0) {
    QString host = text.left(colon);
    if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
    if (!address.setAddress(host)) return false;
  }
  bool ok = false;
  const uint p = text.mid(colon + 1).toUInt(&ok);
  if (!ok || p > 65535) return false;
  port = static_cast<quint16>(p);
  return true;
}

SeedLinkServer::SeedLinkServer(SeedLinkSettings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      ring_(settings_.ringBytes, ReadSequence(settings_.sequenceFile)),
      server_(new QTcpServer(this)) {
  identity_.startedUs = NowUs();
  savedSequence_ = ring_.NextSequence();
  sinceSaved_.start();
  // The backlog allows eight beyond maxClients; connections past the limit are taken and refused
  // in OnNewConnection.
  server_->setMaxPendingConnections(settings_.maxClients + 8);
  connect(server_, &QTcpServer::newConnection, this, &SeedLinkServer::OnNewConnection);
  // A quarter of the handshake timeout, kept within 50 ms and 1 s: 10000 ms gives 1000 ms, 120 ms
  // gives 50 ms.
  watchdog_.setInterval(std::min(1000, std::max(50, settings_.handshakeTimeoutMs / 4)));
  connect(&watchdog_, &QTimer::timeout, this, &SeedLinkServer::CheckTimeouts);
}

SeedLinkServer::~SeedLinkServer() {
  SaveSequence();
  for (auto& c : clients_) c->socket->disconnect(this);
}

bool SeedLinkServer::Listen(QString& error) {
  if (!server_->listen(settings_.address, settings_.port)) {
    error = server_->errorString();
    return false;
  }
  watchdog_.start();
  return true;
}

quint16 SeedLinkServer::Port() const {
  return server_->serverPort();
}

bool SeedLinkServer::Drained() const {
  return std::all_of(clients_.begin(), clients_.end(), [](const auto& c) {
    return c->session->CaughtUp() && c->session->OutputSize() == 0 && c->socket->bytesToWrite() == 0;
  });
}

std::size_t SeedLinkServer::QueuedBytes() const {
  std::size_t sum = 0;
  for (const auto& c : clients_)
    sum += static_cast<std::size_t>(c->socket->bytesToWrite()) + c->session->OutputSize();
  return sum;
}

int SeedLinkServer::StreamingClientCount() const {
  return static_cast<int>(std::count_if(clients_.begin(), clients_.end(), [](const auto& c) {
    return c->session->CurrentPhase() == SeedLinkSession::Phase::Streaming;
  }));
}

std::vector<SeedLinkConnection> SeedLinkServer::Connections() const {
  std::vector<SeedLinkConnection> list;
  for (const auto& c : clients_) {
    SeedLinkConnection& d = list.emplace_back(c->session->Describe());
    d.host = c->socket->peerAddress().toString().toStdString();
    d.port = c->socket->peerPort();
    d.connectedUs = c->connectedUs;
  }
  return list;
}

void SeedLinkServer::Log(const QString& line) const {
  if (log_)
    log_(line);
  else
    std::fprintf(stderr, "velmont: seedlink: %s\n", line.toLocal8Bit().constData());
}

void SeedLinkServer::OnNewConnection() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    const QString peer = socket->peerAddress().toString() + ":" + QString::number(socket->peerPort());
    const QHostAddress from = socket->peerAddress();
    const bool allowed =
        Loopback(from) ||
        std::any_of(settings_.allowed.begin(), settings_.allowed.end(), [&](const auto& net) {
          return net.second < 0 ? from.isEqual(net.first) : from.isInSubnet(net);
        });
    if (!allowed || ClientCount() >= settings_.maxClients) {
      Log(QString("client %1 refused: %2")
              .arg(peer, allowed ? "too many clients" : "not in the allowed networks"));
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto client = std::make_unique<Client>();
    Client* c = client.get();
    c->socket = socket;
    c->session = std::make_unique<SeedLinkSession>(ring_, identity_);
    c->peer = peer;
    c->connectedUs = NowUs();
    // Other clients' addresses are shown to clients on this machine only.
    if (Loopback(from)) c->session->SetConnectionList([this] { return Connections(); });
    c->connected.start();
    c->lastProgress.start();
    // The commands are short: a client that floods is read in small pieces and cut off at 255 bytes.
    socket->setReadBufferSize(4096);
    // The kernel's own buffer is bounded too, so that a client that stops reading shows in the queue.
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
    // The handlers hold the raw Client pointer; Remove disconnects the socket from this server
    // before erasing the entry, so no handler runs on a freed Client.
    connect(socket, &QTcpSocket::readyRead, this, [this, c] { OnReadyRead(c); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, c] {
      c->lastProgress.start();
      Serve(c);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, c] { Remove(c); });
    clients_.push_back(std::move(client));
    emit statusChanged();
  }
}

void SeedLinkServer::OnReadyRead(Client* c) {
  char buffer[4096];
  for (;;) {
    const qint64 n = c->socket->read(buffer, sizeof buffer);
    if (n <= 0) break;
    c->session->Receive(std::string_view(buffer, static_cast<std::size_t>(n)), NowUs());
    if (c->session->CurrentPhase() == SeedLinkSession::Phase::Closing) break;
  }
  Serve(c);
}

// Data packets are pumped only while the socket queues less than sendQueueBytes, for at most the
// room left: with a limit of 65536 and 40000 queued, Pump gets 25536. The session's whole output
// is then written.
void SeedLinkServer::Serve(Client* c) {
  SeedLinkSession& s = *c->session;
  const qint64 queued = c->socket->bytesToWrite();
  const std::size_t limit = settings_.sendQueueBytes;
  // Replies nobody reads (INFO over and over to a client that never reads) must not pile up either.
  if (static_cast<std::size_t>(queued) + s.OutputSize() > 4 * limit + 4096) {
    // With a limit of 65536 the cut-off is 4 * 65536 + 4096 = 266240 bytes in socket and session
    // together.
    Drop(c, "too slow: its send queue is full");
    return;
  }
  const std::uint64_t before = s.PacketsSent();
  if (static_cast<std::size_t>(queued) < limit) s.Pump(limit - static_cast<std::size_t>(queued));
  packetsSent_ += s.PacketsSent() - before;
  const std::string out = s.TakeOutput();
  if (!out.empty()) c->socket->write(out.data(), static_cast<qint64>(out.size()));
  if (s.CurrentPhase() == SeedLinkSession::Phase::Closing) {
    if (!s.CloseReason().empty())
      Log(QString("client %1 dropped: %2").arg(c->peer, QString::fromStdString(s.CloseReason())));
    c->socket->disconnectFromHost();  // sends what is queued (END), then closes
  }
}

void SeedLinkServer::Drop(Client* c, const QString& why) {
  Log(QString("client %1 dropped: %2").arg(c->peer, why));
  c->socket->abort();  // emits disconnected when connected: Remove follows
  // Remove is called here as well; a later call for the same client finds no entry and returns.
  Remove(c);
}

void SeedLinkServer::Remove(Client* c) {
  const auto it = std::find_if(clients_.begin(), clients_.end(), [c](const auto& p) { return p.get() == c; });
  if (it == clients_.end()) return;
  c->socket->disconnect(this);
  c->socket->deleteLater();
  clients_.erase(it);
  emit statusChanged();
}

void SeedLinkServer::TakeRecord(const MiniSeedRecord& record) {
  ring_.Append(record);
  // Serve may drop a client, which changes the list.
  std::vector<Client*> streaming;
  for (auto& c : clients_)
    if (c->session->CurrentPhase() == SeedLinkSession::Phase::Streaming) streaming.push_back(c.get());
  for (Client* c : streaming) Serve(c);
  // sinceSaved_ restarts on every save attempt, even one that writes nothing, so this runs at most
  // once a second from here.
  if (sinceSaved_.elapsed() >= 1000) SaveSequence();
  emit statusChanged();
}

void SeedLinkServer::AcquisitionEnded() {
  SaveSequence();
}

// Late clients are gathered first because Drop erases from clients_. A socket with nothing to
// write counts as progressing, so a stall means bytes stayed unwritten longer than stallTimeoutMs;
// a client still in the handshake is judged by the handshake time only.
void SeedLinkServer::CheckTimeouts() {
  std::vector<std::pair<Client*, QString>> late;
  for (auto& c : clients_) {
    if (c->socket->bytesToWrite() == 0) c->lastProgress.start();
    if (c->session->CurrentPhase() == SeedLinkSession::Phase::Handshake &&
        c->connected.elapsed() > settings_.handshakeTimeoutMs)
      late.emplace_back(c.get(), "no data request within the handshake time");
    else if (c->lastProgress.elapsed() > settings_.stallTimeoutMs)
      late.emplace_back(c.get(), "too slow: it stopped reading");
  }
  for (auto& [c, why] : late) Drop(c, why);
}

// QSaveFile commits the new number whole or not at all; on failure savedSequence_ is unchanged, so
// the next call tries again.
void SeedLinkServer::SaveSequence() {
  sinceSaved_.start();
  if (settings_.sequenceFile.empty() || ring_.NextSequence() == savedSequence_) return;
  QSaveFile f(QString::fromStdString(settings_.sequenceFile));
  if (f.open(QIODevice::WriteOnly) &&
      f.write(QByteArray::number(qulonglong{ring_.NextSequence()}) + "\n") > 0 && f.commit()) {
    savedSequence_ = ring_.NextSequence();
  } else {
    Log(QString("cannot keep the sequence number in %1").arg(f.fileName()));
  }
}

}  // namespace velmont
