/*
 * Replays a stream from standard input or a named path such as a FIFO without blocking: Open sets
 * non-blocking mode and a read notifier drives ReadChunk. ReadInto reports a byte count,
 * NothingYet or ReadFailed.
 */
#include "FdReplaySource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmont {

FdReplaySource::FdReplaySource(const QString& path, QObject* parent) : ReplaySource(parent), path_(path) {}

FdReplaySource::~FdReplaySource() {
  Close();
}

bool FdReplaySource::Open(QString& error) {
  if (path_ == QLatin1String("-")) {
    fd_ = STDIN_FILENO;
    // Standard input belongs to the process, so its flags are saved and Close restores them
    // instead of closing it.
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
  connect(notifier_.get(), &QSocketNotifier::activated, this, &FdReplaySource::ReadChunk);
  return true;
}

qint64 FdReplaySource::ReadInto(char* buffer, qint64 capacity, QString& error) {
  const ssize_t n = ::read(fd_, buffer, static_cast<std::size_t>(capacity));
  if (n >= 0) return n;  // 0: the writer has closed its end
  // A would-block or interrupted read is not a failure; the notifier fires again when bytes come.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return NothingYet;
  error = QString::fromLocal8Bit(std::strerror(errno));
  return ReadFailed;
}

void FdReplaySource::StopReading() {
  notifier_->setEnabled(false);
}

void FdReplaySource::Close() {
  notifier_.reset();
  if (fd_ == STDIN_FILENO) {
    if (savedFlags_ != -1) ::fcntl(fd_, F_SETFL, savedFlags_);
  } else if (fd_ != -1) {
    ::close(fd_);
  }
  // -1 marks the source closed, so the destructor's Close after an explicit Close touches no
  // descriptor.
  fd_ = -1;
}

}  // namespace velmont
