#include "FdReplaySource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmont {

namespace {
constexpr std::size_t kChunkSize = 64 * 1024;
}

FdReplaySource::FdReplaySource(const QString& path, QObject* parent) : ByteSource(parent), path_(path) {}

FdReplaySource::~FdReplaySource() {
  Close();
}

bool FdReplaySource::Open(QString& error) {
  if (path_ == QLatin1String("-")) {
    fd_ = STDIN_FILENO;
    savedFlags_ = ::fcntl(fd_, F_GETFL);
    if (savedFlags_ == -1 || ::fcntl(fd_, F_SETFL, savedFlags_ | O_NONBLOCK) == -1) {
      error = QString::fromLocal8Bit(std::strerror(errno));
      fd_ = -1;
      return false;
    }
  } else {
    // Non-blocking open: a FIFO without a writer yet stays silent (not readable) until one comes.
    fd_ = ::open(path_.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ == -1) {
      error = QString::fromLocal8Bit(std::strerror(errno));
      return false;
    }
  }
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &FdReplaySource::OnReadable);
  return true;
}

void FdReplaySource::OnReadable() {
  // One chunk per notification, so a fast writer cannot hold the event loop.
  char buffer[kChunkSize];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    pending_.append(buffer, static_cast<qsizetype>(n));
    emit bytesArrived();
    return;
  }
  if (n == -1 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  const QString message = n == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errno));
  notifier_->setEnabled(false);
  if (n == 0) {
    emit inputEnded();
  } else {
    emit readFailed(message);
  }
}

QByteArray FdReplaySource::ReadAvailable() {
  QByteArray bytes;
  bytes.swap(pending_);
  return bytes;
}

void FdReplaySource::Close() {
  notifier_.reset();
  if (fd_ == STDIN_FILENO) {
    if (savedFlags_ != -1) ::fcntl(fd_, F_SETFL, savedFlags_);
  } else if (fd_ != -1) {
    ::close(fd_);
  }
  fd_ = -1;
}

}  // namespace velmont
