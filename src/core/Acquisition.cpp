/*
 * Carries out the START and STOP steps on an AcquisitionState and a View. StartAcquisition locks
 * the setting controls, resets the device identity, and lets InitStart read the boxes and zero the
 * counters, flags and buffers. It then loads config.txt, sets up the high-pass filter when asked,
 * turns the start panel into STOP and records the PC clock last. StopAcquisition only raises
 * StopRequested and restores the idle look, leaving the stream loop to finish.
 */
#include "Acquisition.h"

#include <string>

#include "Config.h"
#include "Header.h"
#include "HighPass.h"
#include "PanelCaptions.h"
#include "TextToInt.h"

namespace velmont {

// Clears all MaxChannels rows, not just ChannelCount, so rows left by an earlier run with more
// channels are cleared too.
void EmptyResultLabels(View& v) {
  for (int ch = 1; ch <= MaxChannels; ++ch) v.SetText(NoiseLabel(ch), "");
  for (int ch = 1; ch <= MaxChannels; ++ch) v.SetText(VoltLabel(ch), "");
  for (int ch = 1; ch <= MaxChannels; ++ch) v.SetText(OffsetLabel(ch), "");
}

namespace {

// The setting controls that take no input while an acquisition runs.
constexpr Control SettingControls[] = {
    Control::PortComboBox, Control::TypeGroupBox, Control::SrateGroupBox,    Control::GainGroupBox,
    Control::SaveGroupBox, Control::LoadGroupBox, Control::AutoScaleCheckBox};
// The same controls as SettingControls, re-enabled at STOP in this order.
constexpr Control SettingControlsAtStop[] = {
    Control::PortComboBox, Control::TypeGroupBox,      Control::SrateGroupBox, Control::GainGroupBox,
    Control::SaveGroupBox, Control::AutoScaleCheckBox, Control::LoadGroupBox};

}  // namespace

void InitParams(AcquisitionState& s, View& v) {
  s.StopRequested = false;
  s.TemperatureSeen = false;
  s.ChannelCount = 3;
  s.Gain = 16;
  s.SampleRate = 100;
  s.ScreenSeconds = 8;
  // PlotWidth and PlotHeight are the image size that SetSize left.
  s.NarrowWidthLimit = s.PlotWidth - 10;
  v.SetHint(Control::FilterCheckBox, " 1st Order High Pass @ 0.5 Hz");
}

void InitStart(AcquisitionState& s, View& v) {
  s.BlockPayloadLength = PayloadLengthFor(s.ChannelCount);
  s.ShiftTicks = 0;

  // A baud text that is no positive number leaves the port at the rate it had.
  if (auto baud = StrictTextToInt(v.Text(Control::BaudComboBox)); baud && *baud > 0) s.BaudRate = *baud;

  // The save and offset choices are read once, at START, from the check boxes.
  s.SaveErrorList = v.Checked(Control::SaveErrorCheckBox);
  s.SaveShiftList = v.Checked(Control::SaveShiftCheckBox);
  s.SaveStream = v.Checked(Control::SaveStreamCheckBox);
  s.ResetOffset = v.Checked(Control::OffsetCheckBox);

  // The error labels restart at "0" to match the counters zeroed below.
  v.SetText(Control::BlockErrorLabel, "0");
  v.SetText(Control::SecErrorLabel, "0");
  v.SetText(Control::spsErrorLabel, "0");

  s.MarkerPending = false;
  s.SpsErrorFlag = false;
  s.SecErrorFlag = false;
  s.GpsBlockError = false;
  s.BlockErrorFlag = false;
  s.TimeShiftReceived = false;

  s.GoodBlockCount = 0;
  s.BlockErrorCount = 0;
  s.SecondSampleCount = 0;
  s.BlocksSinceGpsBlock = 0;
  s.BlocksSinceGpsDecode = 0;
  s.StreamBufferLength = 0;
  s.ShiftBlockCount = 0;
  s.BlocksSinceMark = 0;
  s.SpsErrorCount = 0;
  s.SecErrorCount = 0;
  s.SampleWritePos = 0;

  // The buffers afresh: contents are not cleared, a stream buffer that grew goes back to its size.
  s.SampleBuffer.resize(SampleBufferCapacity);
  s.SecondMarkFlags.resize(SampleBufferCapacity);
  // Only a buffer whose size changed is reset, and shrink_to_fit asks for the extra capacity to be
  // released.
  if (s.StreamBuffer.size() != static_cast<std::size_t>(StreamBufferInitialSize)) {
    s.StreamBuffer.resize(StreamBufferInitialSize);
    s.StreamBuffer.shrink_to_fit();
  }

  s.FirstScreen = true;
  s.NewScreen = true;
  s.ResizeRedraw = false;
  s.GpsPlaceholderWritten = false;
  s.FirstGpsPending = true;
  s.GpsSeen = false;
  s.StartGpsPatchPending = false;
  s.ShiftCaptureArmed = false;
  // The first screen set-up and the first write after this point start over too.
  s.ScreenSetUpSinceInit = false;
  s.HeaderWrittenSinceInit = false;

  s.ScreenSecond = 0;
  EmptyResultLabels(v);
  s.AutoScale = v.Checked(Control::AutoScaleCheckBox);
}

// Shows the loaded header's device, firmware and settings in the form's boxes.
void SetFormParams(AcquisitionState& s, View& v) {
  v.SetText(Control::DevNoLabel, s.DeviceNumber);
  v.SetText(Control::VersionLabel, s.FirmwareVersion);
  v.SetText(Control::ChanComboBox, std::to_string(s.ChannelCount));
  v.SetText(Control::GainComboBox, std::to_string(s.Gain));
  v.SetText(Control::SrateComboBox, std::to_string(s.SampleRate));
}

void TakeStartTime(AcquisitionState& s, Clock& clock) {
  s.TimeParts = clock.Now();
}

int StartAcquisition(AcquisitionState& s, View& v, Clock& clock) {
  v.SetEnabled(Control::BaudComboBox, false);
  // (The image takes the screen's size: the window does that.)
  v.SetColour(Control::StartPanel, clBtnFace);
  v.SetEnabled(Control::StartPanel, false);
  v.SetColour(Control::StatusBar, clBtnFace);
  v.SetText(Control::StatusBar, "");
  for (Control c : SettingControls) v.SetEnabled(c, false);
  v.SetText(Control::GPSLabel, "");
  v.SetText(Control::ShiftValLabel, "");
  v.SetColour(Control::LoadExtCheckBox, clBtnFace);

  // Reset before LoadConfig, so a run without config.txt shows "000" and "n/a".
  s.ExtHeaderLoaded = false;
  s.NoDeviceHeader = true;
  s.DeviceNumber = "000";
  s.FirmwareVersion = "n/a";
  s.ExtHeaderRequested = v.Checked(Control::LoadExtCheckBox);

  // InitStart reads the boxes before LoadConfig, so config.txt values loaded afterwards are not
  // overwritten by the boxes.
  InitStart(s, v);
  // config.txt values the engine cannot work with are limited; the note says so.
  const std::string note = LoadConfig(s);

  int pauseMs = 0;
  if (s.ExtHeaderLoaded) {
    v.SetColour(Control::LoadExtCheckBox, clLime);
    SetFormParams(s, v);
  } else if (s.ExtHeaderRequested) {
    v.SetChecked(Control::LoadExtCheckBox, false);
    v.SetColour(Control::LoadExtCheckBox, clRed);
    v.Repaint();
    v.SetColour(Control::StatusBar, clRed);
    v.SetText(Control::StatusBar, std::string(StatusConfigMissing));
    pauseMs = ConfigMissingPauseMs;
  }
  // A note about limited config.txt values replaces any missing-file status text.
  if (!note.empty()) v.SetText(Control::StatusBar, note);

  if (s.HighPassOn) SetUpHighPass(s);

  v.SetText(Control::StartPanel, std::string(StopCaption));
  v.SetColour(Control::StartPanel, clYellow);
  v.SetEnabled(Control::StartPanel, true);
  v.Repaint();

  // Taken after every form and configuration step, as the last step before returning.
  TakeStartTime(s, clock);
  return pauseMs;
}

void StopAcquisition(AcquisitionState& s, View& v) {
  // Only the flag is set here; the acquisition ends where the stream loop sees it.
  s.StopRequested = true;
  v.SetEnabled(Control::BaudComboBox, true);
  v.SetText(Control::StartPanel, std::string(StartCaption));
  v.SetColour(Control::StartPanel, clAqua);
  v.SetColour(Control::StatusBar, clYellow);
  v.SetText(Control::StatusBar, std::string(StatusCheckPort));
  for (Control c : SettingControlsAtStop) v.SetEnabled(c, true);
}

}  // namespace velmont
