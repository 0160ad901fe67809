/*
 * Grows pending_ by one chunk, lets ReadInto fill it and trims the unused tail; ReadAvailable
 * swaps pending_ out whole, leaving it empty.
 */
#include "ReplaySource.h"

#include <algorithm>

namespace velmont {

namespace {
constexpr qint64 ChunkSize = 64 * 1024;
}

void ReplaySource::ReadChunk() {
  const qsizetype kept = pending_.size();
  pending_.resize(kept + ChunkSize);
  QString error;
  const qint64 n = ReadInto(pending_.data() + kept, ChunkSize, error);
  // A zero or negative outcome keeps only the earlier bytes.
  pending_.resize(kept + std::max<qint64>(n, 0));
  if (n > 0) {
    emit bytesArrived();
    return;
  }
  if (n == NothingYet) return;
  StopReading();
  if (n == EndOfInput) {
    emit inputEnded();
  } else {
    emit readFailed(error);
  }
}

QByteArray ReplaySource::ReadAvailable() {
  QByteArray bytes;
  bytes.swap(pending_);
  return bytes;
}

}  // namespace velmont
