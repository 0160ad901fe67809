#pragma once
// Replays a FIFO or standard input as the device's stream: non-blocking reads whenever the
// descriptor is readable (QSocketNotifier); the writer's end of the stream is the end of input.
#include <QSocketNotifier>
#include <memory>

#include "ReplaySource.h"

namespace velmont {

class FdReplaySource final : public ReplaySource {
  Q_OBJECT

 public:
  // path "-" is standard input.
  explicit FdReplaySource(const QString& path, QObject* parent = nullptr);
  ~FdReplaySource() override;

  bool Open(QString& error) override;
  void Close() override;

 private:
  qint64 ReadInto(char* buffer, qint64 capacity, QString& error) override;
  void StopReading() override;

  QString path_;
  int fd_ = -1;
  int savedFlags_ = -1;  // standard input's flags, given back at Close
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace velmont
