/*
 * Reads a regular file in chunks on a zero-interval timer: Open starts the timer, each timeout
 * runs the shared ReadChunk, and ReadInto turns each read into a byte count, end of input or a
 * failure, after which StopReading halts the timer.
 */
#include "FileReplaySource.h"

namespace velmont {

FileReplaySource::FileReplaySource(const QString& path, QObject* parent) : ReplaySource(parent), file_(path) {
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

qint64 FileReplaySource::ReadInto(char* buffer, qint64 capacity, QString& error) {
  const qint64 n = file_.read(buffer, capacity);
  if (n > 0) return n;
  // A read of zero bytes without an error is the end of the file; this source never returns
  // NothingYet.
  if (file_.error() == QFileDevice::NoError) return EndOfInput;
  error = file_.errorString();
  return ReadFailed;
}

void FileReplaySource::StopReading() {
  chunkTimer_.stop();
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
