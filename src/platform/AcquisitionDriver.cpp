#include "AcquisitionDriver.h"

#include <algorithm>
#include <string>

#include "Acquisition.h"
#include "Recording.h"
#include "Rgb.h"

namespace velmont {

namespace {
// The port's input queue: the bytes waiting for the loop (a header pause, a block not yet whole)
// are at most this many, about 22 s of the line at 460800 bit/s. Bytes beyond are lost, counted and
// reported, as a port's queue loses them when it overflows.
constexpr std::size_t InputQueueCapacity = std::size_t{1} << 20;
// Complete blocks reach the recording file at least once a second, also while the line is silent.
constexpr int FlushIntervalMs = 500;
}  // namespace

AcquisitionDriver::AcquisitionDriver(AcquisitionState& s, View& v, Clock& clock, QObject* parent)
    : QObject(parent), s_(s), v_(v), clock_(clock) {
  configPause_.setSingleShot(true);
  headerPause_.setSingleShot(true);
  flushTimer_.setInterval(FlushIntervalMs);
  connect(&configPause_, &QTimer::timeout, this, &AcquisitionDriver::Connect);
  connect(&headerPause_, &QTimer::timeout, this, &AcquisitionDriver::OnHeaderPauseOver);
  connect(&flushTimer_, &QTimer::timeout, this, &AcquisitionDriver::OnFlushTimer);
}

AcquisitionDriver::~AcquisitionDriver() {
  // Going away during an acquisition still finishes the recording.
  if (Running()) Stop();
}

template <typename StepFn>
bool AcquisitionDriver::Guarded(StepFn step) {
  try {
    step();
    return true;
  } catch (const std::exception& error) {
    FailOnIoError(error);
    return false;
  }
}

void AcquisitionDriver::Start(const QString& portName) {
  if (Running()) return;
  portName_ = portName;
  phase_ = Phase::ConfigPause;
  idleShown_ = false;
  int pauseMs = 0;
  if (!Guarded([&] { pauseMs = StartAcquisition(s_, v_, clock_); })) return;
  // The bit rate is known only now: InitStart took it from BaudComboBox.
  source_ = MakeByteSource(portName_, s_.BaudRate);
  if (pauseMs > 0 && !source_->IsReplay()) {
    configPause_.start(pauseMs);  // the red "config missing" message stays up that long
  } else {
    Connect();
  }
}

void AcquisitionDriver::Connect() {
  QString openError;
  if (!source_->Open(openError)) {
    const QString message = QStringLiteral("cannot open %1: %2").arg(portName_, openError);
    source_.reset();
    ShowIdle();
    ShowFailure(message);
    End(false, message);
    return;
  }
  connect(source_.get(), &ByteSource::bytesArrived, this, &AcquisitionDriver::OnBytesArrived);
  connect(source_.get(), &ByteSource::inputEnded, this, &AcquisitionDriver::OnInputEnded);
  connect(source_.get(), &ByteSource::readFailed, this, &AcquisitionDriver::OnReadFailed);
  phase_ = Phase::Streaming;
  s_.LostInputBytes = 0;
  fedTotal_ = 0;
  arrivals_.clear();
  sinceStart_.start();
  loop_ = std::make_unique<StreamLoop>(s_, v_);
  loop_->SetObserver(observer_);
  if (!Guarded([&] { loop_->Connect2Vorn(); })) return;
  flushTimer_.start();
  if (source_->BytesAvailable() > 0) OnBytesArrived();
}

void AcquisitionDriver::FeedAvailable() {
  const QByteArray bytes = source_->ReadAvailable();
  if (bytes.isEmpty()) return;
  const std::size_t kept = RoomFor(static_cast<std::size_t>(bytes.size()));
  fedTotal_ += kept;
  arrivals_.push_back({fedTotal_, sinceStart_.elapsed()});
  loop_->Feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()), kept);
  TakePauseRequest();
}

std::size_t AcquisitionDriver::RoomFor(std::size_t count) {
  const std::size_t waiting = loop_->InputCount();
  const std::size_t room = InputQueueCapacity - std::min(waiting, InputQueueCapacity);
  if (count <= room) return count;
  s_.LostInputBytes += count - room;
  v_.SetColour(Control::StatusBar, clRed);
  v_.SetText(Control::StatusBar, " Input queue full: " + std::to_string(s_.LostInputBytes) + " bytes lost ");
  return room;
}

qint64 AcquisitionDriver::ArrivalOfLastTakenByte() {
  // The chunk that holds the last byte taken; chunks wholly taken before it are forgotten.
  const std::uint64_t taken = fedTotal_ - loop_->InputCount();
  while (arrivals_.size() > 1 && arrivals_.front().end < taken) arrivals_.pop_front();
  return arrivals_.empty() ? sinceStart_.elapsed() : arrivals_.front().atMs;
}

void AcquisitionDriver::TakePauseRequest() {
  if (headerPause_.isActive()) return;
  // The pause after a header block waits for the device, counted from the moment the header
  // arrived: bytes that already wait behind it need no wait, so pauses never add up and the
  // monitor never falls more than one pause behind the line. A replay has no device to wait for.
  while (loop_->PauseRequestedMs() > 0) {
    const qint64 remaining =
        source_->IsReplay() ? 0
                            : ArrivalOfLastTakenByte() + loop_->PauseRequestedMs() - sinceStart_.elapsed();
    if (remaining > 0) {
      headerPause_.start(static_cast<int>(remaining));
      return;
    }
    // Goes on with the bytes already fed, which may hold the next header block.
    loop_->Resume();
  }
}

void AcquisitionDriver::OnBytesArrived() {
  if (phase_ != Phase::Streaming) return;
  Guarded([&] { FeedAvailable(); });
}

void AcquisitionDriver::OnHeaderPauseOver() {
  if (phase_ != Phase::Streaming) return;
  Guarded([&] {
    loop_->Resume();
    TakePauseRequest();
  });
}

void AcquisitionDriver::OnFlushTimer() {
  if (phase_ != Phase::Streaming) return;
  Guarded([&] { loop_->FlushCompleteBlocks(); });
}

void AcquisitionDriver::OnInputEnded() {
  if (phase_ != Phase::Streaming) return;
  // Every byte of the replay reaches the loop first; the loop then sees the stop request where it
  // waits for more bytes than remain, as a STOP at that moment would.
  if (!Guarded([&] { FeedAvailable(); })) return;
  Stop();
}

void AcquisitionDriver::OnReadFailed(const QString& systemMessage) {
  if (phase_ != Phase::Streaming) return;
  // A lost device: what was received is still recorded, as at STOP.
  FinishAfterFailure(QStringLiteral("%1: %2").arg(portName_, systemMessage));
}

void AcquisitionDriver::Fail(const QString& message) {
  switch (phase_) {
    case Phase::Idle:
      return;
    case Phase::ConfigPause:
      EndBeforeConnect(false, message);
      return;
    case Phase::Streaming:
      FinishAfterFailure(message);
      return;
  }
}

void AcquisitionDriver::EndBeforeConnect(bool ok, const QString& message) {
  // Nothing was opened yet: the acquisition ends before it connects.
  configPause_.stop();
  source_.reset();
  ShowIdle();
  if (!ok) ShowFailure(message);
  End(ok, message);
}

void AcquisitionDriver::FinishAfterFailure(const QString& message) {
  // Every byte received goes into the recording, also the bytes waiting out a header pause.
  if (!Guarded([&] {
        FeedAvailable();
        loop_->TakeEveryQueuedByte();
      }))
    return;
  ShowIdle();
  FinishLoop(false, message);
}

void AcquisitionDriver::Stop() {
  switch (phase_) {
    case Phase::Idle:
      return;
    case Phase::ConfigPause:
      EndBeforeConnect(true, QString());
      return;
    case Phase::Streaming:
      ShowIdle();
      FinishLoop(true, QString());
      return;
  }
}

void AcquisitionDriver::FinishLoop(bool ok, const QString& message) {
  headerPause_.stop();
  if (!Guarded([&] { loop_->Finish(); })) return;
  ReleaseSource();
  if (!ok) ShowFailure(message);
  End(ok, message);
}

void AcquisitionDriver::ReleaseSource() {
  flushTimer_.stop();
  if (source_) source_->Close();
  source_.reset();
  loop_.reset();
}

void AcquisitionDriver::FailOnIoError(const std::exception& error) {
  // Every file is released as it stands; a second failure must not hide the first.
  AbandonFiles(s_);
  configPause_.stop();
  headerPause_.stop();
  ReleaseSource();
  const QString message = QString::fromLocal8Bit(error.what());
  ShowIdle();
  ShowFailure(message);
  End(false, message);
}

void AcquisitionDriver::ShowIdle() {
  // The STOP click's writes, once per acquisition (a failure after STOP does not repeat them).
  if (idleShown_) return;
  idleShown_ = true;
  StopAcquisition(s_, v_);
}

void AcquisitionDriver::ShowFailure(const QString& message) {
  v_.SetColour(Control::StatusBar, clRed);
  v_.SetText(Control::StatusBar, message.toLatin1().toStdString());
}

void AcquisitionDriver::End(bool ok, const QString& message) {
  phase_ = Phase::Idle;
  emit finished(ok, message);
}

}  // namespace velmont
