#pragma once
// Replays a FIFO or standard input as the device's stream: non-blocking reads whenever the
// descriptor is readable (QSocketNotifier); the writer's end of the stream is the end of input.
#include <QSocketNotifier>
#include <memory>

#include "ByteSource.h"

namespace velmont {

class FdReplaySource final : public ByteSource {
  Q_OBJECT

 public:
  // path "-" is standard input.
  explicit FdReplaySource(const QString& path, QObject* parent = nullptr);
  ~FdReplaySource() override;

  bool Open(QString& error) override;
  qint64 BytesAvailable() const override { return pending_.size(); }
  QByteArray ReadAvailable() override;
  void Close() override;
  bool IsReplay() const override { return true; }

 private:
  void OnReadable();

  QString path_;
  int fd_ = -1;
  int savedFlags_ = -1;  // standard input's flags, given back at Close
  std::unique_ptr<QSocketNotifier> notifier_;
  QByteArray pending_;
};

}  // namespace velmont
