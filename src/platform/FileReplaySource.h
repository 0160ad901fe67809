#pragma once
// Replays a regular file as the device's stream. The file is read in chunks from the event loop,
// one chunk per turn, so the loop stays live (STOP, signals) while a long recording replays.
#include <QFile>
#include <QTimer>

#include "ByteSource.h"

namespace velmont {

class FileReplaySource final : public ByteSource {
  Q_OBJECT

 public:
  explicit FileReplaySource(const QString& path, QObject* parent = nullptr);

  bool Open(QString& error) override;
  qint64 BytesAvailable() const override { return pending_.size(); }
  QByteArray ReadAvailable() override;
  void Close() override;
  bool IsReplay() const override { return true; }
  int ReplayPercent() const override;

 private:
  void ReadChunk();

  QFile file_;
  QTimer chunkTimer_;
  QByteArray pending_;
};

}  // namespace velmont
