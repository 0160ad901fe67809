#pragma once
// A View that keeps the state of every control of both windows, starting from what the form gives
// them at creation. The headless monitor runs on it, and tests read it back. Each write can also be
// reported to an observer, one event per write in the order the acquisition makes them (hints and
// repaints are not writes of the acquisition and give no event).
#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "View.h"

namespace velmont {

// A drawing surface that draws nothing: for tests and runs without a plot.
class NullCanvas : public Canvas {
 public:
  void SetPenColour(Rgb) override {}
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}
  void FloodFill(int, int, Rgb) override {}
  void Repaint() override {}
  bool Draws() const override { return false; }
};

// One write to a control. `text` holds the value of Text and Append, `colour` of Colour, `flag` of
// Checked, Enabled and Visible; the other members keep their defaults.
struct ViewEvent {
  enum class Kind { Text, Colour, Checked, Enabled, Append, Visible };
  Control control = Control::TVelmontForm;
  Kind kind = Kind::Text;
  std::string text;
  Rgb colour{};
  bool flag = false;

  static ViewEvent MakeText(Control c, std::string t) { return {c, Kind::Text, std::move(t), {}, false}; }
  static ViewEvent MakeColour(Control c, Rgb rgb) { return {c, Kind::Colour, {}, rgb, false}; }
  static ViewEvent MakeChecked(Control c, bool on) { return {c, Kind::Checked, {}, {}, on}; }
  static ViewEvent MakeEnabled(Control c, bool on) { return {c, Kind::Enabled, {}, {}, on}; }
  static ViewEvent MakeAppend(Control c, std::string line) {
    return {c, Kind::Append, std::move(line), {}, false};
  }
  static ViewEvent MakeVisible(Control c, bool on) { return {c, Kind::Visible, {}, {}, on}; }

  friend bool operator==(const ViewEvent&, const ViewEvent&) = default;
};

// The event as one line of the headless monitor's --events output (no line end):
// {"control": NAME, KEY: VALUE}, 8-bit characters 0x80-0xFF as \u0080-\u00FF.
std::string ToJsonLine(const ViewEvent& e);
// Readable form for test messages: NAME.kind=value.
std::string ToString(const ViewEvent& e);

class ControlModel : public View {
 public:
  using Observer = std::function<void(const ViewEvent&)>;

  // The canvas belongs to the owner and must outlive the model.
  explicit ControlModel(Canvas& canvas);

  // Every later write is passed to `observer` (an empty function stops the reports).
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

  // --- View --------------------------------------------------------------------------------
  void SetText(Control c, const std::string& text) override;
  void SetColour(Control c, Rgb colour) override;
  void SetChecked(Control c, bool checked) override;
  void SetEnabled(Control c, bool enabled) override;
  void AppendLine(Control memo, const std::string& line) override;
  void SetVisible(Control window, bool visible) override;
  void SetHint(Control c, const std::string& hint) override;
  void Repaint() override { ++repaintCount_; }
  // BootMemo's text is its lines, each followed by "\r\n" as the memo joins them.
  std::string Text(Control c) const override;
  bool Checked(Control c) const override { return At(c).checked; }
  Canvas& PlotCanvas() override { return canvas_; }

  // --- Reading back ------------------------------------------------------------------------
  Rgb Colour(Control c) const { return At(c).colour; }
  bool Enabled(Control c) const { return At(c).enabled; }
  bool Visible(Control c) const { return At(c).visible; }
  const std::string& Hint(Control c) const { return At(c).hint; }
  const std::vector<std::string>& Items(Control c) const { return At(c).items; }
  const std::deque<std::string>& MemoLines() const { return memo_; }
  int RepaintCount() const { return repaintCount_; }

  // --- Setting up the window as the user left it (no events) --------------------------------
  // What the user types or picks in a box before START is not a write of the acquisition.
  void PresetText(Control c, std::string text) { At(c).text = std::move(text); }
  void PresetChecked(Control c, bool checked) { At(c).checked = checked; }
  void PresetEnabled(Control c, bool enabled) { At(c).enabled = enabled; }
  void AddItem(Control c, std::string item) { At(c).items.push_back(std::move(item)); }

 private:
  struct ControlState {
    std::string text;
    Rgb colour = clBtnFace;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    std::string hint;
    std::vector<std::string> items;
  };

  ControlState& At(Control c) { return controls_[static_cast<std::size_t>(c)]; }
  const ControlState& At(Control c) const { return controls_[static_cast<std::size_t>(c)]; }
  void Report(const ViewEvent& e) {
    if (observer_) observer_(e);
  }
  void SetUpAsTheFormCreatesIt();

  Canvas& canvas_;
  std::array<ControlState, static_cast<std::size_t>(Control::Count_)> controls_{};
  std::deque<std::string> memo_;  // the last BootMemoLineLimit lines
  int repaintCount_ = 0;
  Observer observer_;
};

}  // namespace velmont
