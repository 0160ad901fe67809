/*
 * Maps each Control enumerator to its window control's name through a table indexed by the
 * enumerator's value. It also turns a 1-based channel number into that channel's noise, amplitude
 * or offset label. The table's order must follow the enumeration exactly.
 */
#include <array>

#include "View.h"

namespace velmont {

namespace {
// Entry i names the Control whose value is i, and each group's six per-channel labels sit next to
// each other.
constexpr std::array<std::string_view, static_cast<int>(Control::Count_)> kNames = {
    "TVelmontForm",      "StatusBar",          "StartPanel",       "BaudComboBox",
    "PortComboBox",      "AutoScaleCheckBox",  "OffsetCheckBox",   "FilterCheckBox",
    "LoadGroupBox",      "LoadExtCheckBox",    "SaveGroupBox",     "SaveErrorCheckBox",
    "SaveShiftCheckBox", "SaveStreamCheckBox", "VersionGroupBox",  "VersionLabel",
    "TypeGroupBox",      "ChanComboBox",       "SrateGroupBox",    "SrateComboBox",
    "GainGroupBox",      "GainComboBox",       "DevNoGroupBox",    "DevNoLabel",
    "ErrorGroupBox",     "BlockErrorLabel",    "spsErrorLabel",    "SecErrorLabel",
    "NoiseGroupBox",     "Noise1Label",        "Noise2Label",      "Noise3Label",
    "Noise4Label",       "Noise5Label",        "Noise6Label",      "AmplitudeGroupBox",
    "Volt1Label",        "Volt2Label",         "Volt3Label",       "Volt4Label",
    "Volt5Label",        "Volt6Label",         "OffsetGroupBox",   "Offset1Label",
    "Offset2Label",      "Offset3Label",       "Offset4Label",     "Offset5Label",
    "Offset6Label",      "ZoomInPanel",        "ZoomOutPanel",     "IncAmpPanel",
    "DecAmpPanel",       "GpsGroupBox",        "GPSLabel",         "SatLabel",
    "TimeShiftGroupBox", "ShiftValLabel",      "TempGroupBox",     "TempValLabel",
    "ImagePanel",        "PlotImage",          "TVelmontBootForm", "BootMemo"};
}  // namespace

std::string_view ControlName(Control c) {
  // at() throws std::out_of_range for a value past the table rather than reading beyond it.
  return kNames.at(static_cast<std::size_t>(c));
}

Control NoiseLabel(int channel) {
  // Counts on the six noise labels being consecutive: channel 3 gives Noise1Label + 2, which is
  // Noise3Label.
  return static_cast<Control>(static_cast<int>(Control::Noise1Label) + channel - 1);
}
Control VoltLabel(int channel) {
  return static_cast<Control>(static_cast<int>(Control::Volt1Label) + channel - 1);
}
Control OffsetLabel(int channel) {
  return static_cast<Control>(static_cast<int>(Control::Offset1Label) + channel - 1);
}

}  // namespace velmont
