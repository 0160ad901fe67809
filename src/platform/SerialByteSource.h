#pragma once
// A real serial device through QSerialPort: receive only, 8N1, no flow control, DTR and RTS off,
// at the custom bit rate of BaudComboBox.
#include <QSerialPort>

#include "ByteSource.h"

namespace velmont {

class SerialByteSource final : public ByteSource {
  Q_OBJECT

 public:
  SerialByteSource(const QString& portName, qint32 baudRate, QObject* parent = nullptr);

  bool Open(QString& error) override;
  qint64 BytesAvailable() const override { return port_.bytesAvailable(); }
  QByteArray ReadAvailable() override { return port_.readAll(); }
  void Close() override;
  bool IsReplay() const override { return false; }

 private:
  void OnError(QSerialPort::SerialPortError error);
  bool HungUp() const;

  QSerialPort port_;
  qint32 baudRate_;
};

}  // namespace velmont
