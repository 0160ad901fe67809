#pragma once
// A View that keeps what the plot and the checks write (texts, colours, check marks) and hands out
// a canvas of the test's choice; and a canvas that records every call as text for coordinate tests.
#include <map>
#include <string>
#include <vector>

#include "View.h"

namespace velmont::testing {

class RecordingCanvas : public Canvas {
 public:
  void SetPenColour(Rgb c) override { Add("pen " + Name(c)); }
  void MoveTo(int x, int y) override { Add("move " + std::to_string(x) + "," + std::to_string(y)); }
  void LineTo(int x, int y) override { Add("line " + std::to_string(x) + "," + std::to_string(y)); }
  void FloodFill(int x, int y, Rgb border) override {
    Add("fill " + std::to_string(x) + "," + std::to_string(y) + " " + Name(border));
  }
  void Repaint() override { Add("repaint"); }

  static std::string Name(Rgb c) {
    if (c == clBlack) return "black";
    if (c == clLime) return "lime";
    if (c == clBlue) return "blue";
    if (c == clRed) return "red";
    if (c == clMaroon) return "maroon";
    return "other";
  }
  void Add(std::string call) { calls.push_back(std::move(call)); }
  std::vector<std::string> calls;
};

class PlotTestView : public View {
 public:
  explicit PlotTestView(Canvas& canvas) : canvas_(canvas) {}
  void SetText(Control c, const std::string& text) override { texts[c] = text; }
  void SetColour(Control c, Rgb colour) override { colours[c] = colour; }
  void SetChecked(Control c, bool checked) override { checks[c] = checked; }
  void SetEnabled(Control c, bool enabled) override { enabled_[c] = enabled; }
  void AppendLine(Control, const std::string&) override {}
  void SetVisible(Control, bool) override {}
  void SetHint(Control, const std::string&) override {}
  void Repaint() override { ++windowRepaints; }
  std::string Text(Control c) const override {
    auto it = texts.find(c);
    return it == texts.end() ? std::string() : it->second;
  }
  bool Checked(Control c) const override {
    auto it = checks.find(c);
    return it != checks.end() && it->second;
  }
  bool Enabled(Control c) const {
    auto it = enabled_.find(c);
    return it == enabled_.end() || it->second;
  }
  Canvas& PlotCanvas() override { return canvas_; }

  std::map<Control, std::string> texts;
  std::map<Control, Rgb> colours;
  std::map<Control, bool> checks;
  std::map<Control, bool> enabled_;
  int windowRepaints = 0;

 private:
  Canvas& canvas_;
};

}  // namespace velmont::testing

#include <cstdint>
#include <functional>
#include <utility>

#include "AcquisitionState.h"
#include "Plot.h"

namespace velmont::testing {

using SampleSource = std::function<std::int32_t(int channel, std::int64_t instant)>;

// Stores one second of instants as the data-block decoder does (SampleWritePos advancing by
// ChannelCount, the second-mark flag on the instants listed in `marked`, FirstScreen cleared
// during the last second of a screen), then makes the stream loop's calls at the complete second.
inline void FeedSecond(AcquisitionState& s, View& v, const SampleSource& source, std::int64_t& instant,
                       std::vector<int> marked = {}) {
  for (int j = 0; j < s.SampleRate; ++j, ++instant) {
    if (s.ScreenSecond == s.ScreenSeconds - 1) s.FirstScreen = false;
    if (s.SampleWritePos + s.ChannelCount > SampleBufferCapacity) continue;
    const auto samples = s.SampleBuffer.begin() + s.SampleWritePos;
    for (int c = 1; c <= s.ChannelCount; ++c) samples[c - 1] = source(c, instant);
    bool mark = false;
    for (int m : marked) mark = mark || m == j;
    s.SecondMarkFlags.begin()[s.SampleWritePos] = mark ? 1 : 0;
    s.SampleWritePos += s.ChannelCount;
  }
  if (s.NewScreen) PrepareScreen(s);
  PlotOneSecond(s, v);
}

// What InitStart does to the plot's state at an acquisition start.
inline void StartScreens(AcquisitionState& s) {
  s.NewScreen = true;
  s.ResizeRedraw = false;
  s.FirstScreen = true;
  s.ScreenSecond = 0;
  s.SampleWritePos = 0;
  s.TimeShiftReceived = false;
  s.ScreenSetUpSinceInit = false;
}

}  // namespace velmont::testing
