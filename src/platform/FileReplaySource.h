#pragma once
// Replays a regular file as the device's stream. The file is read in chunks from the event loop,
// one chunk per turn, so the loop stays live (STOP, signals) while a long recording replays.
#include <QFile>
#include <QTimer>

#include "ReplaySource.h"

namespace velmont {

class FileReplaySource final : public ReplaySource {
  Q_OBJECT

 public:
  explicit FileReplaySource(const QString& path, QObject* parent = nullptr);

  bool Open(QString& error) override;
  void Close() override;
  int ReplayPercent() const override;

 private:
  qint64 ReadInto(char* buffer, qint64 capacity, QString& error) override;
  void StopReading() override;

  QFile file_;
  QTimer chunkTimer_;
};

}  // namespace velmont
