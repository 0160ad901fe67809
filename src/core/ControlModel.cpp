/*
 * Keeps one state record per control in an array indexed by the Control value, seeds it with the
 * form's creation values, and mirrors each acquisition write as a ViewEvent to the observer. Every
 * setter that reports stores the new value first and then reports it, so an observer that reads
 * the model back sees the write already applied. Hints, presets and repaints change state without
 * an event. The boot memo's lines live in a deque of their own rather than in the control's text.
 * The free functions turn an event into a JSON line or a readable line.
 */
#include "ControlModel.h"

#include <cstdio>

#include "Constants.h"
#include "PanelCaptions.h"

namespace velmont {

namespace {

// The key names both ToJsonLine and ToString use; "?" is only reached by a value outside the six
// enumerators.
const char* KindKey(ViewEvent::Kind k) {
  switch (k) {
    case ViewEvent::Kind::Text:
      return "text";
    case ViewEvent::Kind::Colour:
      return "colour";
    case ViewEvent::Kind::Checked:
      return "checked";
    case ViewEvent::Kind::Enabled:
      return "enabled";
    case ViewEvent::Kind::Append:
      return "append";
    case ViewEvent::Kind::Visible:
      return "visible";
  }
  return "?";
}

// Texts are 8-bit: each byte is one character (Latin-1), so bytes 0x80-0xFF become \u0080-\u00FF.
void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    const auto ch = static_cast<unsigned char>(c);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (ch < 0x20 || ch >= 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", ch);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string ColourText(Rgb c) {
  // Eight bytes hold "#", six hex digits and the terminator: r=255, g=128, b=0 gives "#FF8000".
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

// With quoteStrings false, text and colour come back bare; both callers in this file pass true.
// Flags are always bare JSON true or false.
std::string ValueText(const ViewEvent& e, bool quoteStrings) {
  switch (e.kind) {
    case ViewEvent::Kind::Text:
    case ViewEvent::Kind::Append: {
      if (!quoteStrings) return e.text;
      std::string s;
      AppendJsonString(s, e.text);
      return s;
    }
    case ViewEvent::Kind::Colour: {
      if (!quoteStrings) return ColourText(e.colour);
      std::string s = "\"";
      s += ColourText(e.colour);
      s += '"';
      return s;
    }
    case ViewEvent::Kind::Checked:
    case ViewEvent::Kind::Enabled:
    case ViewEvent::Kind::Visible:
      return e.flag ? "true" : "false";
  }
  return {};
}

}  // namespace

std::string ToJsonLine(const ViewEvent& e) {
  // A Checked event on a control gives {"control": NAME, "checked": true}; a text value arrives
  // already quoted and escaped by ValueText.
  std::string out = "{\"control\": \"";
  out += ControlName(e.control);
  out += "\", \"";
  out += KindKey(e.kind);
  out += "\": ";
  out += ValueText(e, true);
  out += '}';
  return out;
}

std::string ToString(const ViewEvent& e) {
  // Shares ValueText with the JSON form, so text values appear quoted and escaped here too, e.g.
  // NAME.text="0".
  return std::string(ControlName(e.control)) + "." + KindKey(e.kind) + "=" + ValueText(e, true);
}

ControlModel::ControlModel(Canvas& canvas) : canvas_(canvas) {
  // Runs before any observer can be set, so the creation values never produce events.
  SetUpAsTheFormCreatesIt();
}

void ControlModel::SetUpAsTheFormCreatesIt() {
  // The helpers write the state records directly instead of going through SetText, which keeps
  // set-up silent.
  auto text = [this](Control c, std::string_view t) { At(c).text = t; };
  auto hint = [this](Control c, const char* h) { At(c).hint = h; };

  // The title is the two parts joined by 46 spaces.
  At(Control::TVelmontForm).text =
      "LURA / VORN  Monitor" + std::string(46, ' ') + "Ver.  16-JUL-2024   (LURA)";
  text(Control::StatusBar, StatusScanning);
  text(Control::StartPanel, StartCaption);
  At(Control::StartPanel).enabled = false;  // until the start-up has looked for ports

  text(Control::BaudComboBox, "460800");
  At(Control::BaudComboBox).items = {"115200", "230400", "256000", "460800"};
  text(Control::PortComboBox, "No ser. Port");
  At(Control::PortComboBox).enabled = false;

  text(Control::AutoScaleCheckBox, "Auto Scale");
  hint(Control::AutoScaleCheckBox, " Auto Scale: Different Scale at each Channel");
  text(Control::OffsetCheckBox, "RST Offset");
  At(Control::OffsetCheckBox).checked = true;
  hint(Control::OffsetCheckBox, " Reset Offset:  Offset Check before each Screen Cycle");
  text(Control::FilterCheckBox, "High Pass");

  text(Control::LoadGroupBox, " Load ");
  text(Control::LoadExtCheckBox, "Ext. Header");
  hint(Control::LoadExtCheckBox, " Load VORN Config File (if available) to generate VORN Data File Header");
  text(Control::SaveGroupBox, " Save ");
  text(Control::SaveErrorCheckBox, "Save Err List");
  hint(Control::SaveErrorCheckBox, " Save Error List to 'error.csv'");
  text(Control::SaveShiftCheckBox, "Save Shift");
  hint(Control::SaveShiftCheckBox, " Save Shift Values to 'shift.csv'");
  text(Control::SaveStreamCheckBox, "Save Stream");
  hint(Control::SaveStreamCheckBox, " Save received VORN Data (VORN Data Format)");

  text(Control::VersionGroupBox, " Version ");
  text(Control::TypeGroupBox, " Chan");
  text(Control::ChanComboBox, "3");
  At(Control::ChanComboBox).items = {"1", "2", "3", "4", "5", "6"};
  text(Control::SrateGroupBox, " Srate ");
  text(Control::SrateComboBox, "100");
  At(Control::SrateComboBox).items = {"25",  "50",  "100", "125",  "200",  "250",
                                      "400", "500", "800", "1000", "2000", "4000"};
  text(Control::GainGroupBox, " Gain ");
  text(Control::GainComboBox, "16");
  At(Control::GainComboBox).items = {"1", "2", "4", "8", "16", "32", "64", "128"};

  text(Control::DevNoGroupBox, " Vorn No. ");
  text(Control::DevNoLabel, "000");
  text(Control::ErrorGroupBox, " Error List ");
  text(Control::BlockErrorLabel, "0");
  text(Control::spsErrorLabel, "0");
  text(Control::SecErrorLabel, "0");

  text(Control::NoiseGroupBox, " Dynamic Range ");
  text(Control::AmplitudeGroupBox, " Volt PP ");
  text(Control::OffsetGroupBox, " Offset ");

  text(Control::ZoomInPanel, "++");
  text(Control::ZoomOutPanel, "- -");
  At(Control::ZoomInPanel).colour = ZoomPanelColour;
  At(Control::ZoomOutPanel).colour = ZoomPanelColour;
  text(Control::IncAmpPanel, "++");
  text(Control::DecAmpPanel, "- -");
  At(Control::IncAmpPanel).colour = AmplitudePanelColour;
  At(Control::DecAmpPanel).colour = AmplitudePanelColour;

  text(Control::GpsGroupBox, "GPS ");
  text(Control::SatLabel, "00");
  text(Control::TimeShiftGroupBox, "Time Shift");
  text(Control::TempGroupBox, "Temp.");
  At(Control::ImagePanel).colour = clBtnHighlight;

  text(Control::TVelmontBootForm, "Vorn Monitor Boot");
  At(Control::TVelmontBootForm).visible = false;
}

void ControlModel::SetText(Control c, const std::string& text) {
  At(c).text = text;
  if (observer_) observer_(ViewEvent::MakeText(c, text));  // the event's copy only when it is read
}

void ControlModel::SetColour(Control c, Rgb colour) {
  At(c).colour = colour;
  Report(ViewEvent::MakeColour(c, colour));
}

void ControlModel::SetChecked(Control c, bool checked) {
  At(c).checked = checked;
  Report(ViewEvent::MakeChecked(c, checked));
}

void ControlModel::SetEnabled(Control c, bool enabled) {
  At(c).enabled = enabled;
  Report(ViewEvent::MakeEnabled(c, enabled));
}

void ControlModel::AppendLine(Control memo, const std::string& line) {
  // Only BootMemo keeps its lines; appends to any other control reach the observer alone. The
  // oldest line is dropped after the push, so the memo never holds more than BootMemoLineLimit
  // lines: the 10001st line evicts the first.
  if (memo == Control::BootMemo) {
    memo_.push_back(line);
    if (memo_.size() > static_cast<std::size_t>(BootMemoLineLimit)) memo_.pop_front();
  }
  // Every append is reported, including one whose line was just trimmed from the front of a full
  // memo.
  Report(ViewEvent::MakeAppend(memo, line));
}

void ControlModel::SetVisible(Control window, bool visible) {
  At(window).visible = visible;
  Report(ViewEvent::MakeVisible(window, visible));
}

void ControlModel::SetHint(Control c, const std::string& hint) {
  // A hint is not a write of the acquisition, so the observer hears nothing.
  At(c).hint = hint;
}

std::string ControlModel::Text(Control c) const {
  // BootMemo's stored text is never used; its text is rebuilt from the deque, and an empty memo
  // gives "".
  if (c != Control::BootMemo) return At(c).text;
  std::string all;
  for (const auto& line : memo_) {
    all += line;
    // Each line, the last included, ends in CR LF: lines "a" and "b" give "a\r\nb\r\n".
    all += "\r\n";
  }
  return all;
}

}  // namespace velmont
