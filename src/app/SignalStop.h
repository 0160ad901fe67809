#pragma once
// SIGINT and SIGTERM as a STOP press: the handler only writes a byte to a pipe; the event loop
// reads it and emits stopRequested on its own thread.
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace velmont {

class SignalStop : public QObject {
  Q_OBJECT

 public:
  explicit SignalStop(QObject* parent = nullptr);
  ~SignalStop() override;

 signals:
  void stopRequested();

 private:
  void OnSignalled();
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace velmont
