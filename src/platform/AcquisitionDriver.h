#pragma once
// Runs one acquisition at a time on the caller's thread, driven by events: START opens the port
// and feeds the stream loop with every byte the port delivers; STOP (the user, a signal, the end
// of a replayed input) finishes it. There is no nested event pump, no sleep and no busy wait: the
// fixed pauses are timers, and the window (or the headless monitor) stays live throughout.
//
// Use:
//   AcquisitionDriver driver(state, view, clock);
//   connect(&driver, &AcquisitionDriver::finished, ...);   // once per acquisition
//   driver.Start(portName);   // the START click; returns at once
//   driver.Stop();            // the STOP click (also: window closed, SIGINT/SIGTERM/SIGHUP)
//
// finished(ok, message) comes once per Start: ok after a clean stop (STOP, end of a replayed
// input); not ok, with the system's message (also shown in red in the status bar), when the port
// could not be opened, the port failed or the device went away, a list or the event output
// failed (the recording is then finished as at STOP, with every byte received), or the recording
// itself failed (every file is released as it stands).
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <memory>

#include "AcquisitionState.h"
#include "ByteSource.h"
#include "Clock.h"
#include "StreamLoop.h"
#include "View.h"

namespace velmont {

class AcquisitionDriver : public QObject {
  Q_OBJECT

 public:
  AcquisitionDriver(AcquisitionState& s, View& v, Clock& clock, QObject* parent = nullptr);
  ~AcquisitionDriver() override;

  // START with the port name (a serial device, or "-", a regular file or a FIFO to replay).
  // Ignored while an acquisition runs.
  void Start(const QString& portName);
  // STOP: the window's idle look at once, then the recording is finished and the port closed.
  // Ignored while idle.
  void Stop();
  // A failure outside the acquisition's own files (the event output): the acquisition ends as for
  // a lost device, with every byte received in the finished recording, and finished(false,
  // message) follows. Ignored while idle.
  void Fail(const QString& message);
  bool Running() const { return phase_ != Phase::Idle; }
  // A consumer of every decoded block (the miniSEED export), given to each acquisition's loop.
  void SetStreamObserver(StreamObserver* observer) { observer_ = observer; }
  // How far a replayed regular file has been read, in percent; -1 otherwise.
  int ReplayPercent() const { return source_ ? source_->ReplayPercent() : -1; }

 signals:
  void finished(bool ok, const QString& message);

 private:
  enum class Phase { Idle, ConfigPause, Streaming };

  // One chunk read from the port: where it ends in the whole input, and when it arrived.
  struct Arrival {
    std::uint64_t end;
    qint64 atMs;
  };

  // Runs one step of the engine; an I/O error ends the acquisition (FailOnIoError). False then.
  template <typename StepFn>
  bool Guarded(StepFn step);

  void Connect();
  void OnBytesArrived();
  void OnInputEnded();
  void OnReadFailed(const QString& message);
  void OnHeaderPauseOver();
  void OnFlushTimer();
  void FeedAvailable();
  // What the bounded input queue takes of `count` newly read bytes; the rest is lost and reported.
  std::size_t RoomFor(std::size_t count);
  void TakePauseRequest();
  qint64 ArrivalOfLastTakenByte();
  void FinishLoop(bool ok, const QString& message);
  void FinishAfterFailure(const QString& message);
  void EndBeforeConnect(bool ok, const QString& message);
  void ReleaseSource();
  void FailOnIoError(const std::exception& error);
  void ShowIdle();
  void ShowFailure(const QString& message);
  void End(bool ok, const QString& message);

  AcquisitionState& s_;
  View& v_;
  Clock& clock_;
  Phase phase_ = Phase::Idle;
  bool idleShown_ = false;
  QString portName_;
  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<StreamLoop> loop_;
  StreamObserver* observer_ = nullptr;
  QTimer configPause_;
  QTimer headerPause_;
  QTimer flushTimer_;
  QElapsedTimer sinceStart_;
  std::uint64_t fedTotal_ = 0;
  std::deque<Arrival> arrivals_;
};

}  // namespace velmont
