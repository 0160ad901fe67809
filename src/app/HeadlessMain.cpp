#include "HeadlessMain.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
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
#include "Constants.h"
#include "ControlModel.h"
#include "EventOutput.h"
#include "HeadlessOptions.h"
#include "HighPass.h"
#include "ImageCanvas.h"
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

bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

// A closed standard stream would be taken by the next file opened (the recording could receive
// the event lines): each closed one is held by /dev/null instead.
void HoldClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (IsOpen(fd)) continue;
    const int held = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (held != -1 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

}  // namespace

int RunHeadless(int argc, char** argv) {
  const ParsedHeadless parsed = ParseHeadlessOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::fprintf(stderr, "velmont: %s\n%s", parsed.error.c_str(), HeadlessUsage);
    return 2;
  }
  const HeadlessOptions& o = *parsed.options;
  if (o.events && !IsOpen(STDOUT_FILENO)) {
    Fail("standard output is closed: the --events lines cannot be written");
    return 1;
  }
  HoldClosedStandardStreams();
  std::error_code ec;
  if (!std::filesystem::is_directory(o.dir, ec)) {
    Fail(o.dir + ": not a directory");
    return 1;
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

  // A reader sees each write as it happens, and a reader that stalls never stalls the acquisition.
  std::optional<EventOutput> events;
  if (o.events) {
    events.emplace(STDOUT_FILENO);
    controls.SetObserver([&events](const ViewEvent& e) { events->WriteLine(ToJsonLine(e)); });
  }

  SystemClock systemClock;
  std::unique_ptr<FixedClock> fixedClock;
  if (o.startTime) fixedClock = std::make_unique<FixedClock>(*o.startTime);
  Clock& clock = fixedClock ? static_cast<Clock&>(*fixedClock) : systemClock;

  AcquisitionDriver driver(*state, controls, clock);
  SignalStop stopSignals;
  QObject::connect(&stopSignals, &SignalStop::stopRequested, &driver, &AcquisitionDriver::Stop);

  // A failed event line ends the run as a lost device does: the recording is finished.
  if (events) QObject::connect(&*events, &EventOutput::failed, &driver, &AcquisitionDriver::Fail);

  int exitCode = 0;
  QObject::connect(&driver, &AcquisitionDriver::finished, &app, [&](bool ok, const QString& message) {
    if (!ok) {
      Fail(message.toLocal8Bit().toStdString());
      exitCode = 1;
    }
    QCoreApplication::exit(exitCode);
  });
  QTimer::singleShot(0, &driver, [&] { driver.Start(QString::fromLocal8Bit(o.port.c_str())); });
  QCoreApplication::exec();

  controls.SetObserver({});
  constexpr int EventDrainTimeoutMs = 10000;
  if (events && !events->Drain(EventDrainTimeoutMs) && exitCode == 0) {
    // The run's own failure is already reported; a failure of the event output after it is not.
    Fail(events->Failure().toLocal8Bit().toStdString());
    exitCode = 1;
  }
  if (state->LostInputBytes > 0) {
    Fail(std::to_string(state->LostInputBytes) + " received bytes lost: the input queue was full");
  }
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
