#pragma once
// The --events lines on standard output, written so that the acquisition never waits for their
// reader: the lines gather in a bounded buffer and go out with non-blocking writes whenever the
// reader takes them. A reader that falls too far behind, a write that fails (a full disk, a closed
// pipe) or a standard output that is not open is a failure of the run: failed(message) comes once,
// after the write that found it has returned, and no line is written after it.
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>
#include <string>

namespace velmont {

class EventOutput : public QObject {
  Q_OBJECT

 public:
  // Lines waiting for a reader beyond this many bytes end the run.
  static constexpr std::size_t BufferLimit = std::size_t{4} << 20;

  explicit EventOutput(int fd, QObject* parent = nullptr);
  ~EventOutput() override;

  void WriteLine(const std::string& line);
  // At the end of the run: what is still waiting goes out, waiting for the reader at most
  // timeoutMs without progress. False when not everything could be written (the message is kept).
  bool Drain(int timeoutMs);
  bool Failed() const { return !failure_.isEmpty(); }
  const QString& Failure() const { return failure_; }

 signals:
  void failed(const QString& message);

 private:
  void WriteWaiting();
  void Fail(const QString& message);

  int fd_;
  int savedFlags_ = -1;
  std::string waiting_;
  std::size_t head_ = 0;
  QString failure_;
  std::unique_ptr<QSocketNotifier> writable_;
};

}  // namespace velmont
