#include "HeadlessMain.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Acquisition.h"
#include "AcquisitionDriver.h"
#include "AcquisitionState.h"
#include "ArchiveExport.h"
#include "Constants.h"
#include "ControlModel.h"
#include "HeadlessOptions.h"
#include "HighPass.h"
#include "ImageCanvas.h"
#include "LiveOutputs.h"
#include "SignalStop.h"
#include "SystemClock.h"

namespace velmont {

namespace {

// The window as the user leaves it before START: the boxes hold the typed settings, and their
// change handlers have put the values into the state. None of this is a write of the acquisition.
void SetUpControls(const HeadlessOptions& o, AcquisitionState& s, ControlModel& controls) {
  InitParams(s, controls);
  s.PlotWidth = o.plotWidth;
  s.PlotHeight = o.plotHeight;
  s.NarrowWidthLimit = o.plotWidth - 10;
  s.WorkDir = o.dir;

  controls.PresetText(Control::PortComboBox, o.port);
  controls.PresetEnabled(Control::StartPanel, true);
  controls.PresetText(Control::BaudComboBox, o.baudText);
  s.BaudRate = o.baud;
  controls.PresetText(Control::ChanComboBox, o.channelsText);
  s.ChannelCount = o.channels;
  controls.PresetText(Control::SrateComboBox, o.rateText);
  s.SampleRate = o.rate;
  controls.PresetText(Control::GainComboBox, o.gainText);
  s.Gain = o.gain;
  s.ScreenSeconds = o.screenSeconds;

  controls.PresetChecked(Control::SaveStreamCheckBox, o.saveStream);
  controls.PresetChecked(Control::SaveErrorCheckBox, o.saveErrors);
  controls.PresetChecked(Control::SaveShiftCheckBox, o.saveShift);
  controls.PresetChecked(Control::LoadExtCheckBox, o.extHeader);
  controls.PresetChecked(Control::AutoScaleCheckBox, o.autoScale);
  if (!o.resetOffset) {
    controls.PresetChecked(Control::OffsetCheckBox, false);
    OffsetCheckBoxClick(s, false);
  }
  if (o.highPass) {
    controls.PresetChecked(Control::FilterCheckBox, true);
    FilterCheckBoxClick(s, controls, true);
  }
}

void Fail(const std::string& message) {
  std::fprintf(stderr, "velmont: %s\n", message.c_str());
}

}  // namespace

int RunHeadless(int argc, char** argv) {
  const ParsedHeadless parsed = ParseHeadlessOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::fprintf(stderr, "velmont: %s\n%s", parsed.error.c_str(), HeadlessUsage);
    return 2;
  }
  const HeadlessOptions& o = *parsed.options;
  std::error_code ec;
  if (!std::filesystem::is_directory(o.dir, ec)) {
    Fail(o.dir + ": not a directory");
    return 1;
  }

  // station.txt is read for the archive and the live outputs; without either it does not matter.
  ExportSettings exportSettings;
  if (std::string error = BuildExportSettings(o.dir, o.exportKeys, exportSettings); !error.empty()) {
    if (!o.mseedDir.empty() || !o.exportKeys.empty()) {
      Fail(error);
      return 2;
    }
    exportSettings = ExportSettings{};
  }
  std::unique_ptr<ArchiveExport> archive;
  if (!o.mseedDir.empty()) {
    std::filesystem::create_directories(o.mseedDir, ec);
    if (!std::filesystem::is_directory(o.mseedDir, ec)) {
      Fail(o.mseedDir + ": cannot be created");
      return 1;
    }
    archive = std::make_unique<ArchiveExport>(o.mseedDir, exportSettings);
  }

  QCoreApplication app(argc, argv);
  auto state = std::make_unique<AcquisitionState>();
  // Without --plot nobody ever sees the plot, so it is not drawn: drawing is most of the work of
  // a fast replay. The labels and every other write come out the same.
  std::optional<ImageCanvas> image;
  if (!o.plotFile.empty()) image.emplace(o.plotWidth, o.plotHeight);
  NullCanvas noPlot;
  Canvas& canvas = image ? static_cast<Canvas&>(*image) : noPlot;
  ControlModel controls(canvas);
  SetUpControls(o, *state, controls);

  if (o.events) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // a reader sees each write as it happens
    controls.SetObserver([](const ViewEvent& e) {
      const std::string line = ToJsonLine(e);
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
    });
  }

  SystemClock systemClock;
  std::unique_ptr<FixedClock> fixedClock;
  if (o.startTime) fixedClock = std::make_unique<FixedClock>(*o.startTime);
  Clock& clock = fixedClock ? static_cast<Clock&>(*fixedClock) : systemClock;

  // The live outputs take the archive's records; without an archive the export stage runs for them.
  LiveOutputs live;
  std::unique_ptr<MiniSeedExport> liveOnlyExport;
  if (std::string error = live.Open(exportSettings, o.mseedDir.empty() ? o.dir : o.mseedDir);
      !error.empty()) {
    Fail(error);
    return 1;
  }
  if (live.Any() && !archive) liveOnlyExport = std::make_unique<MiniSeedExport>(exportSettings, SystemNowUs);
  MiniSeedExport* exportStage = archive ? &archive->Export() : liveOnlyExport.get();
  if (live.Any()) live.AttachTo(*exportStage);

  AcquisitionDriver driver(*state, controls, clock);
  if (exportStage) driver.SetStreamObserver(exportStage);
  SignalStop stopSignals;
  QObject::connect(&stopSignals, &SignalStop::stopRequested, &driver, &AcquisitionDriver::Stop);

  QTimer progress;
  bool progressShown = false;  // a percentage is on the line
  std::string currentPort = o.port;
  int exitCode = 0;
  std::size_t nextPort = 0;  // further recordings to convert
  bool stopped = false;
  QObject::connect(&stopSignals, &SignalStop::stopRequested, &app, [&] { stopped = true; });
  QTimer drain;
  QElapsedTimer drainClock;
  QObject::connect(&drain, &QTimer::timeout, &app, [&] {
    if (!live.Drained() && drainClock.elapsed() < 3000) return;
    drain.stop();
    QCoreApplication::exit(exitCode);
  });
  QObject::connect(&driver, &AcquisitionDriver::finished, &app, [&](bool ok, const QString& message) {
    if (progressShown) std::fprintf(stderr, "\rconverting %s: done\n", currentPort.c_str());
    progressShown = false;
    if (!ok) {
      Fail(message.toLocal8Bit().toStdString());
      exitCode = 1;
    }
    if (archive) {
      if (std::string error = archive->Archive().TakeError(); !error.empty()) {
        Fail(error);
        exitCode = 1;
      }
    }
    if (exitCode == 0 && !stopped && nextPort < o.morePorts.size()) {
      const std::string& port = o.morePorts[nextPort++];
      currentPort = port;
      QTimer::singleShot(0, &driver, [&driver, port] { driver.Start(QString::fromLocal8Bit(port.c_str())); });
      return;
    }
    // The last records, packed at the end, still go out to the live clients (a few seconds at most).
    if (live.Any()) {
      drainClock.start();
      drain.start(20);
      return;
    }
    QCoreApplication::exit(exitCode);
  });
  // Converting a recording on a terminal: a progress line on stderr.
  if (archive && ::isatty(STDERR_FILENO)) {
    QObject::connect(&progress, &QTimer::timeout, &app, [&] {
      const int percent = driver.ReplayPercent();
      if (percent < 0) return;
      std::fprintf(stderr, "\rconverting %s: %3d %%", currentPort.c_str(), percent);
      progressShown = true;
    });
    progress.start(500);
  }
  QTimer::singleShot(0, &driver, [&] { driver.Start(QString::fromLocal8Bit(o.port.c_str())); });
  QCoreApplication::exec();
  progress.stop();

  controls.SetObserver({});
  std::fflush(stdout);
  // The window says it with "Save Stream" unchecked in red; a run without a window must not end
  // as a success when the recording it was asked for never existed.
  if (exitCode == 0 && o.saveStream && !controls.Checked(Control::SaveStreamCheckBox)) {
    Fail((std::filesystem::path(o.dir) / RecordingFileName).string() +
         " could not be created: nothing was recorded");
    exitCode = 1;
  }
  if (!o.plotFile.empty() && !image->SavePng(QString::fromLocal8Bit(o.plotFile.c_str()))) {
    Fail(o.plotFile + ": cannot write the plot image");
    if (exitCode == 0) exitCode = 1;
  }
  return exitCode;
}

}  // namespace velmont
