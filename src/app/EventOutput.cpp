/*
 * Sends --events lines to a file descriptor without blocking the caller. WriteLine appends each
 * line to one buffer, waiting_, and WriteWaiting sends it from head_ onward. When a write would
 * block, a write notifier is switched on so the rest goes out once the reader catches up. Drain
 * waits with poll at the end of the run. The first failure is kept in failure_, which ends all
 * further writing.
 */
#include "EventOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QTimer>
#include <cerrno>
#include <cstring>

namespace velmont {

EventOutput::EventOutput(int fd, QObject* parent) : QObject(parent), fd_(fd) {
  // The flags are kept so that the destructor can put them back. If they cannot be read, failure_
  // is set directly rather than through Fail, so no failed signal is emitted and writable_ stays
  // null, which is why the later uses check it.
  savedFlags_ = ::fcntl(fd_, F_GETFL);
  if (savedFlags_ == -1) {
    failure_ = QStringLiteral("standard output: %1: --events cannot be written")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return;
  }
  ::fcntl(fd_, F_SETFL, savedFlags_ | O_NONBLOCK);
  // The notifier starts switched off; WriteWaiting switches it on only when a write would block.
  writable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
  writable_->setEnabled(false);
  connect(writable_.get(), &QSocketNotifier::activated, this, &EventOutput::WriteWaiting);
}

EventOutput::~EventOutput() {
  // The notifier goes before the flags are restored, so it cannot fire on a descriptor that is
  // blocking again.
  writable_.reset();
  // Standard output may be shared with other programs (a terminal): its mode is given back.
  if (savedFlags_ != -1) ::fcntl(fd_, F_SETFL, savedFlags_);
}

void EventOutput::WriteLine(const std::string& line) {
  if (Failed()) return;
  // The limit covers the bytes not yet sent plus the new line and its newline. A line that would
  // pass BufferLimit fails the run, and that line is dropped.
  if (waiting_.size() - head_ + line.size() + 1 > BufferLimit) {
    Fail(QStringLiteral("standard output: the --events reader fell %1 bytes behind")
             .arg(waiting_.size() - head_));
    return;
  }
  waiting_ += line;
  waiting_ += '\n';
  WriteWaiting();
}

void EventOutput::WriteWaiting() {
  // head_ moves forward past each partial write, and the buffer is emptied only once everything
  // has gone out. This avoids erasing from the front after every write.
  while (!Failed() && head_ < waiting_.size()) {
    const ssize_t n = ::write(fd_, waiting_.data() + head_, waiting_.size() - head_);
    if (n > 0) {
      head_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      writable_->setEnabled(true);  // the rest goes when the reader has taken some
      return;
    }
    // A write that returns 0 without an errno is reported as EIO.
    Fail(QStringLiteral("standard output: write failed: %1")
             .arg(QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO))));
    return;
  }
  waiting_.clear();
  head_ = 0;
  if (writable_) writable_->setEnabled(false);
}

bool EventOutput::Drain(int timeoutMs) {
  while (!Failed() && head_ < waiting_.size()) {
    pollfd p{fd_, POLLOUT, 0};
    // A timeout or a poll error fails the run. timeoutMs bounds each wait for progress, not the
    // whole drain.
    if (::poll(&p, 1, timeoutMs) <= 0) {
      Fail(QStringLiteral("standard output: the --events reader took nothing for %1 ms").arg(timeoutMs));
      break;
    }
    WriteWaiting();
  }
  return !Failed();
}

void EventOutput::Fail(const QString& message) {
  if (Failed()) return;
  failure_ = message;
  // Lines still waiting are thrown away, so nothing is written after a failure.
  waiting_.clear();
  head_ = 0;
  if (writable_) writable_->setEnabled(false);
  // The line was written from inside the acquisition: the failure is taken up once it returned.
  QTimer::singleShot(0, this, [this] { emit failed(failure_); });
}

}  // namespace velmont
