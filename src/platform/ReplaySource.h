#pragma once
// What the two replays share: the bytes read and not yet taken, one chunk read per event-loop turn
// (so a long recording or a fast writer cannot hold the loop), and what a read's outcome means.
#include <QByteArray>

#include "ByteSource.h"

namespace velmont {

class ReplaySource : public ByteSource {
  Q_OBJECT

 public:
  using ByteSource::ByteSource;

  qint64 BytesAvailable() const final { return pending_.size(); }
  QByteArray ReadAvailable() final;
  bool IsReplay() const final { return true; }

 protected:
  // What ReadInto returns besides a byte count.
  static constexpr qint64 EndOfInput = 0;
  static constexpr qint64 ReadFailed = -1;
  static constexpr qint64 NothingYet = -2;  // a non-blocking read found no bytes

  // Reads one chunk behind the pending bytes; at the end of the input or on a failure, stops
  // reading (StopReading) and says so (inputEnded, readFailed).
  void ReadChunk();

 private:
  // Reads at most capacity bytes into buffer: their count, or one of the values above (with the
  // system's message in error on ReadFailed).
  virtual qint64 ReadInto(char* buffer, qint64 capacity, QString& error) = 0;
  virtual void StopReading() = 0;

  QByteArray pending_;
};

}  // namespace velmont
