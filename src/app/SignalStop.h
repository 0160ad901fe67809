#pragma once
// SIGINT, SIGTERM and SIGHUP as a STOP press: the handler only writes a byte to a pipe; the event loop
// reads it and emits stopRequested on its own thread.
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace velmont {

// A closed reader (SIGPIPE) and a file-size limit (SIGXFSZ) would end the program at once, with
// the recording unfinished: ignored, they come back as write errors (EPIPE, EFBIG), which end the
// acquisition cleanly.
void IgnoreWriteSignals();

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
