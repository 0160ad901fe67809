/*
 * Opens the live miniSEED outputs named in station.txt in the working directory, and shows their
 * status and any setup error in the status bar's tooltip, refreshed every second.
 */
#include "WindowLiveOutputs.h"

#include <QDateTime>
#include <QDir>
#include <QWidget>
#include <cstdio>

#include "ExportSettings.h"

namespace velmont {

namespace {
std::int64_t NowUs() {
  // Milliseconds scaled to microseconds, so this clock has only millisecond resolution.
  return QDateTime::currentMSecsSinceEpoch() * 1000;
}
}  // namespace

WindowLiveOutputs::WindowLiveOutputs(AcquisitionDriver& driver, QWidget& statusBar, QObject* parent)
    : QObject(parent), statusBar_(statusBar) {
  const std::filesystem::path dir = QDir::currentPath().toStdString();
  ExportSettings settings;
  // A station.txt the live outputs cannot use is said where their state shows.
  if (std::string error = ReadStationFile(dir, settings); !error.empty()) {
    // An unreadable station file that names no SeedLink or DataLink output is not reported: no
    // export is created and no timer runs.
    if (settings.seedlink.empty() && settings.datalink.empty()) return;
    error_ = QString::fromStdString(error);
  } else if (std::string opened = live_.Open(settings, dir); !opened.empty()) {
    error_ = QString::fromStdString(opened);
  }
  if (!error_.isEmpty()) std::fprintf(stderr, "velmont: %s\n", error_.toLocal8Bit().constData());
  // The export is created only when an output opened, and it is registered as the driver's stream
  // observer.
  if (live_.Any()) {
    export_ = std::make_unique<MiniSeedExport>(settings, NowUs);
    live_.AttachTo(*export_);
    driver.SetStreamObserver(export_.get());
  }
  connect(&refresh_, &QTimer::timeout, this, &WindowLiveOutputs::Refresh);
  if (live_.Any() || !error_.isEmpty()) {
    refresh_.start(1000);
    Refresh();
  }
}

WindowLiveOutputs::~WindowLiveOutputs() = default;

QString WindowLiveOutputs::Status() const {
  QString text = live_.StatusText();
  // The error goes on its own line after the outputs' status, or stands alone when that status is
  // empty.
  if (!error_.isEmpty()) text += (text.isEmpty() ? "" : "\n") + error_;
  return text;
}

void WindowLiveOutputs::Refresh() {
  statusBar_.setToolTip(Status());
}

}  // namespace velmont
