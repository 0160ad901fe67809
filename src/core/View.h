#pragma once
// The only way the acquisition engine talks to a window: writes to the named controls
// of the main window and the boot window, and reads of the boxes it takes at START.
// The window (src/gui), the headless monitor and the tests each implement it.
#include <cstddef>
#include <string>
#include <string_view>

#include "Rgb.h"

namespace velmont {

enum class Control {
  // main window and its strip
  TVelmontForm,
  StatusBar,
  StartPanel,
  BaudComboBox,
  PortComboBox,
  AutoScaleCheckBox,
  OffsetCheckBox,
  FilterCheckBox,
  LoadGroupBox,
  LoadExtCheckBox,
  SaveGroupBox,
  SaveErrorCheckBox,
  SaveShiftCheckBox,
  SaveStreamCheckBox,
  VersionGroupBox,
  VersionLabel,
  TypeGroupBox,
  ChanComboBox,
  SrateGroupBox,
  SrateComboBox,
  GainGroupBox,
  GainComboBox,
  DevNoGroupBox,
  DevNoLabel,
  ErrorGroupBox,
  BlockErrorLabel,
  spsErrorLabel,
  SecErrorLabel,
  NoiseGroupBox,
  Noise1Label,
  Noise2Label,
  Noise3Label,
  Noise4Label,
  Noise5Label,
  Noise6Label,
  AmplitudeGroupBox,
  Volt1Label,
  Volt2Label,
  Volt3Label,
  Volt4Label,
  Volt5Label,
  Volt6Label,
  OffsetGroupBox,
  Offset1Label,
  Offset2Label,
  Offset3Label,
  Offset4Label,
  Offset5Label,
  Offset6Label,
  ZoomInPanel,
  ZoomOutPanel,
  IncAmpPanel,
  DecAmpPanel,
  GpsGroupBox,
  GPSLabel,
  SatLabel,
  TimeShiftGroupBox,
  ShiftValLabel,
  TempGroupBox,
  TempValLabel,
  ImagePanel,
  PlotImage,
  // boot window
  TVelmontBootForm,
  BootMemo,
  Count_
};

// The control's name as the window defines it ("BlockErrorLabel", "spsErrorLabel", ...).
std::string_view ControlName(Control c);

// Channel rows of the result groups, channel 1..6.
Control NoiseLabel(int channel);
Control VoltLabel(int channel);
Control OffsetLabel(int channel);

struct CanvasPoint {
  int x = 0;
  int y = 0;
};

// The drawing surface of PlotImage. Lines follow the platform canvas rule: a line from the
// current position to an end point covers the pixels up to, but not including, the end point,
// and the end point becomes the current position.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void SetPenColour(Rgb colour) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  // LineTo each point in turn: a trace of many samples in one call.
  virtual void Polyline(const CanvasPoint* points, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) LineTo(points[i].x, points[i].y);
  }
  // Fill from (x, y) with the brush colour (white) up to pixels of the border colour.
  virtual void FloodFill(int x, int y, Rgb border) = 0;
  // Show what was drawn (the window repaints the image).
  virtual void Repaint() = 0;
  // False for a surface that keeps nothing: the plot then works out only where the traces end.
  virtual bool Draws() const { return true; }
};

// Texts are 8-bit (one char per byte, Latin-1 when shown).
class View {
 public:
  virtual ~View() = default;
  virtual void SetText(Control c, const std::string& text) = 0;  // caption or text
  virtual void SetColour(Control c, Rgb colour) = 0;             // background colour
  virtual void SetChecked(Control c, bool checked) = 0;
  virtual void SetEnabled(Control c, bool enabled) = 0;
  virtual void AppendLine(Control memo, const std::string& line) = 0;  // BootMemo
  // For a window: show it and bring it to the front (true), or hide it.
  virtual void SetVisible(Control window, bool visible) = 0;
  // The hint shown in the status bar while the pointer is over the control (and, for
  // FilterCheckBox, as a tooltip). Not an acquisition write: the headless events leave it out.
  virtual void SetHint(Control c, const std::string& hint) = 0;
  // Repaint the main window now.
  virtual void Repaint() = 0;

  virtual std::string Text(Control c) const = 0;
  virtual bool Checked(Control c) const = 0;

  virtual Canvas& PlotCanvas() = 0;
};

}  // namespace velmont
