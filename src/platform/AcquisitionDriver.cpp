#include "AcquisitionDriver.h"

#include "Acquisition.h"
#include "Recording.h"
#include "Rgb.h"

namespace velmont {

AcquisitionDriver::AcquisitionDriver(AcquisitionState& s, View& v, Clock& clock, QObject* parent)
    : QObject(parent), s_(s), v_(v), clock_(clock) {
  configPause_.setSingleShot(true);
  headerPause_.setSingleShot(true);
  connect(&configPause_, &QTimer::timeout, this, &AcquisitionDriver::Connect);
  connect(&headerPause_, &QTimer::timeout, this, &AcquisitionDriver::OnHeaderPauseOver);
}

AcquisitionDriver::~AcquisitionDriver() {
  // Going away during an acquisition still finishes the recording.
  if (Running()) Stop();
}

void AcquisitionDriver::Start(const QString& portName) {
  if (Running()) return;
  portName_ = portName;
  phase_ = Phase::ConfigPause;
  idleShown_ = false;
  int pauseMs = 0;
  try {
    pauseMs = StartAcquisition(s_, v_, clock_);
  } catch (const std::exception& error) {
    FailOnIoError(error);
    return;
  }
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
  loop_ = std::make_unique<StreamLoop>(s_, v_);
  loop_->SetObserver(observer_);
  try {
    loop_->Connect2Vorn();
  } catch (const IoError& error) {
    FailOnIoError(error);
    return;
  }
  if (source_->BytesAvailable() > 0) OnBytesArrived();
}

void AcquisitionDriver::FeedAvailable() {
  const QByteArray bytes = source_->ReadAvailable();
  loop_->Feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
              static_cast<std::size_t>(bytes.size()));
  TakePauseRequest();
}

void AcquisitionDriver::TakePauseRequest() {
  if (loop_->PauseRequestedMs() <= 0 || headerPause_.isActive()) return;
  if (source_->IsReplay()) {
    // A replay has no device queue to protect: the pause is skipped. Each Resume goes on with the
    // bytes already fed, which may hold the next header block and so ask for another pause.
    while (loop_->PauseRequestedMs() > 0) loop_->Resume();
  } else {
    headerPause_.start(loop_->PauseRequestedMs());
  }
}

void AcquisitionDriver::OnBytesArrived() {
  if (phase_ != Phase::Streaming) return;
  try {
    FeedAvailable();
  } catch (const IoError& error) {
    FailOnIoError(error);
  }
}

void AcquisitionDriver::OnHeaderPauseOver() {
  if (phase_ != Phase::Streaming) return;
  try {
    loop_->Resume();
    TakePauseRequest();
  } catch (const IoError& error) {
    FailOnIoError(error);
  }
}

void AcquisitionDriver::OnInputEnded() {
  if (phase_ != Phase::Streaming) return;
  // Every byte of the replay reaches the loop first; the loop then sees the stop request where it
  // waits for more bytes than remain, as a STOP at that moment would.
  try {
    FeedAvailable();
  } catch (const IoError& error) {
    FailOnIoError(error);
    return;
  }
  Stop();
}

void AcquisitionDriver::OnReadFailed(const QString& systemMessage) {
  if (phase_ != Phase::Streaming) return;
  // A lost device: what was received is still recorded, as at STOP.
  const QString message = QStringLiteral("%1: %2").arg(portName_, systemMessage);
  try {
    FeedAvailable();
  } catch (const IoError& error) {
    FailOnIoError(error);
    return;
  }
  ShowIdle();
  FinishLoop(false, message);
}

void AcquisitionDriver::Stop() {
  switch (phase_) {
    case Phase::Idle:
      return;
    case Phase::ConfigPause:
      // Nothing was opened yet: the acquisition ends before it connects.
      configPause_.stop();
      source_.reset();
      ShowIdle();
      End(true, QString());
      return;
    case Phase::Streaming:
      ShowIdle();
      FinishLoop(true, QString());
      return;
  }
}

void AcquisitionDriver::FinishLoop(bool ok, const QString& message) {
  headerPause_.stop();
  try {
    loop_->Finish();
  } catch (const IoError& error) {
    FailOnIoError(error);
    return;
  }
  source_->Close();
  source_.reset();
  loop_.reset();
  if (!ok) ShowFailure(message);
  End(ok, message);
}

void AcquisitionDriver::FailOnIoError(const std::exception& error) {
  // Every file is released as it stands; a second failure must not hide the first.
  AbandonFiles(s_);
  configPause_.stop();
  headerPause_.stop();
  if (source_) source_->Close();
  source_.reset();
  loop_.reset();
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
