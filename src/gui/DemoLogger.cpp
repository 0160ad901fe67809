#include "DemoLogger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmont {

QString DemoLogger::SimulatorPath() {
  const QString fromEnvironment = qEnvironmentVariable("VELMONT_SIM");
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  const QString here = QCoreApplication::applicationDirPath();
  for (const QString& candidate : {here + "/velmont-sim", here + "/../../tools/velmont-sim", here + "/../tools/velmont-sim"}) {
    if (QFileInfo(candidate).isExecutable()) return QFileInfo(candidate).canonicalFilePath();
  }
  return QStandardPaths::findExecutable("velmont-sim");
}

bool DemoLogger::Start(QString& error) {
  const QString program = SimulatorPath();
  if (program.isEmpty()) {
    error = "velmont-sim not found (set VELMONT_SIM to its path)";
    return false;
  }
  // The simulator prints the terminal's name as its first line, then feeds it in real time.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(program, {"--pty"});
  if (!process_.waitForStarted(5000)) {
    error = program + ": " + process_.errorString();
    return false;
  }
  while (!process_.canReadLine()) {
    if (!process_.waitForReadyRead(5000)) {
      error = program + " gave no terminal name";
      return false;
    }
  }
  portName_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
  return !portName_.isEmpty();
}

DemoLogger::~DemoLogger() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(2000)) process_.kill();
  process_.waitForFinished(1000);
}

}  // namespace velmont
