#pragma once
// Where the device's bytes come from: a serial port, or a replayed recording of a device stream
// (a regular file, a FIFO or standard input). The acquisition driver only sees this interface.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace velmont {

class ByteSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~ByteSource() override = default;

  // Opens the source. On failure returns false and puts the system's message in error.
  virtual bool Open(QString& error) = 0;
  // Bytes received and not yet read (never blocks).
  virtual qint64 BytesAvailable() const = 0;
  // Everything received so far, in arrival order; empty when nothing waits.
  virtual QByteArray ReadAvailable() = 0;
  virtual void Close() = 0;
  // A replay has no device behind it: the fixed pauses may be skipped, and its end acts as STOP.
  virtual bool IsReplay() const = 0;
  // How far a replayed regular file has been read, in percent; -1 for any other source.
  virtual int ReplayPercent() const { return -1; }

 signals:
  // New bytes are waiting.
  void bytesArrived();
  // A replay has delivered its last byte (only after every byte was made available).
  void inputEnded();
  // Reading failed or the device went away; message is the system's.
  void readFailed(const QString& message);
};

// Picks the source for a port name: "-", a regular file or a FIFO is replayed; any other name is
// taken as a serial device, opened with the fixed settings (8N1, no flow control, DTR and RTS
// off) at the given bit rate.
std::unique_ptr<ByteSource> MakeByteSource(const QString& name, qint32 baudRate);

}  // namespace velmont
