#pragma once
// The simulated logger behind `velmont --demo`: velmont-sim feeding a pseudo-terminal, whose slave
// side the window opens as its serial port.
#include <QProcess>
#include <QString>

namespace velmont {

class DemoLogger {
 public:
  DemoLogger() = default;
  ~DemoLogger();
  DemoLogger(const DemoLogger&) = delete;
  DemoLogger& operator=(const DemoLogger&) = delete;

  // Starts the simulator and waits for the name of its terminal; false with a message otherwise.
  bool Start(QString& error);
  QString PortName() const { return portName_; }

  // Where velmont-sim is: $VELMONT_SIM, next to this program, in the build tree, or on PATH.
  static QString SimulatorPath();

 private:
  QProcess process_;
  QString portName_;
};

}  // namespace velmont
