#include "SerialByteSource.h"

#include <poll.h>

namespace velmont {

SerialByteSource::SerialByteSource(const QString& portName, qint32 baudRate, QObject* parent)
    : ByteSource(parent), baudRate_(baudRate) {
  port_.setPortName(portName);
}

bool SerialByteSource::Open(QString& error) {
  port_.setBaudRate(baudRate_);  // any rate: QSerialPort applies non-standard ones as custom rates
  port_.setDataBits(QSerialPort::Data8);
  port_.setParity(QSerialPort::NoParity);
  port_.setStopBits(QSerialPort::OneStop);
  port_.setFlowControl(QSerialPort::NoFlowControl);
  if (!port_.open(QIODevice::ReadOnly)) {
    error = port_.errorString();
    return false;
  }
  // The monitor never drives the modem lines. Adapters without them (and pseudo-terminals) refuse
  // the request; that is harmless for a receive-only line, so the refusal is not an open failure.
  port_.setDataTerminalReady(false);
  port_.setRequestToSend(false);
  port_.clearError();
  connect(&port_, &QSerialPort::readyRead, this, &ByteSource::bytesArrived);
  connect(&port_, &QSerialPort::errorOccurred, this, &SerialByteSource::OnError);
  return true;
}

void SerialByteSource::OnError(QSerialPort::SerialPortError error) {
  // Only a failed read or a device that went away ends the acquisition; the rest (a refused
  // modem-line request, a time-out) says nothing about the received bytes.
  if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError) {
    emit readFailed(HungUp() ? QStringLiteral("the device hung up the line") : port_.errorString());
  }
}

bool SerialByteSource::HungUp() const {
  // A device that went away (a USB adapter unplugged, the far side of a pseudo-terminal closed)
  // hangs the line up; reads then end without an error code of their own.
  pollfd p{static_cast<int>(port_.handle()), POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

void SerialByteSource::Close() {
  disconnect(&port_, nullptr, this, nullptr);
  if (port_.isOpen()) port_.close();
}

}  // namespace velmont
