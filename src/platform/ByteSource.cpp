/*
 * Picks the byte source for a port name by its kind on disk.
 */
#include "ByteSource.h"

#include <sys/stat.h>

#include "FdReplaySource.h"
#include "FileReplaySource.h"
#include "SerialByteSource.h"

namespace velmont {

std::unique_ptr<ByteSource> MakeByteSource(const QString& name, qint32 baudRate) {
  if (name == QLatin1String("-")) return std::make_unique<FdReplaySource>(name);
  struct stat info {};
  // A name stat cannot find, such as a device not yet present, falls through to the serial port.
  if (::stat(name.toLocal8Bit().constData(), &info) == 0) {
    if (S_ISREG(info.st_mode)) return std::make_unique<FileReplaySource>(name);
    if (S_ISFIFO(info.st_mode)) return std::make_unique<FdReplaySource>(name);
  }
  return std::make_unique<SerialByteSource>(name, baudRate);
}

}  // namespace velmont
