#include "FileReplaySource.h"

namespace velmont {

namespace {
constexpr qint64 kChunkSize = 64 * 1024;
}

FileReplaySource::FileReplaySource(const QString& path, QObject* parent) : ByteSource(parent), file_(path) {
  chunkTimer_.setInterval(0);
  connect(&chunkTimer_, &QTimer::timeout, this, &FileReplaySource::ReadChunk);
}

bool FileReplaySource::Open(QString& error) {
  if (!file_.open(QIODevice::ReadOnly)) {
    error = file_.errorString();
    return false;
  }
  chunkTimer_.start();
  return true;
}

void FileReplaySource::ReadChunk() {
  QByteArray chunk = file_.read(kChunkSize);
  if (chunk.isEmpty()) {
    chunkTimer_.stop();
    if (file_.error() != QFileDevice::NoError) {
      emit readFailed(file_.errorString());
    } else {
      emit inputEnded();
    }
    return;
  }
  pending_.append(chunk);
  emit bytesArrived();
}

QByteArray FileReplaySource::ReadAvailable() {
  QByteArray bytes;
  bytes.swap(pending_);
  return bytes;
}

int FileReplaySource::ReplayPercent() const {
  const qint64 size = file_.size();
  if (!file_.isOpen() || size <= 0) return -1;
  return static_cast<int>(100 * file_.pos() / size);
}

void FileReplaySource::Close() {
  chunkTimer_.stop();
  file_.close();
}

}  // namespace velmont
