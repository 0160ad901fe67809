#include "Plot.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Checks.h"
#include "Rounding.h"
#include "ScreenBuffer.h"

namespace velmont {

namespace {

constexpr int kFlatDeviation = 50;           // a quiet channel is scaled as if it deviated this far
constexpr double kMinSamplesPerPixel = 0.2;  // never spread one instant over more than 5 columns
constexpr std::int32_t kMaxAmplitudeScale = 100000;

// Mean of the screen's first second, rounded ties-to-even.
std::int32_t MeasureOffset(const AcquisitionState& s, int channel, int instants) {
  double sum = 0.0;
  for (int t = 0; t < instants; ++t) sum += s.SampleBuffer[SamplePosition(s, t, channel)];
  return static_cast<std::int32_t>(RoundHalfEven(static_cast<long double>(sum) / instants));
}

std::int32_t MeasureMaxDeviation(const AcquisitionState& s, int channel, int instants) {
  std::int64_t largest = kFlatDeviation;
  for (int t = 0; t < instants; ++t) {
    const std::int64_t deviation = std::llabs(
        static_cast<std::int64_t>(s.SampleBuffer[SamplePosition(s, t, channel)]) - s.ChannelOffset[channel]);
    largest = std::max(largest, deviation);
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(largest, INT32_MAX));
}

// Where a trace starts: the height of the screen's first sample, not limited to the plot rows.
std::int32_t StartHeight(const AcquisitionState& s, int channel) {
  const double d =
      static_cast<double>(static_cast<std::int64_t>(s.SampleBuffer[SamplePosition(s, 0, channel)]) -
                          s.ChannelOffset[channel]) /
      s.AmplitudeScale[channel];
  return static_cast<std::int32_t>(s.BaselineY[channel] - RoundHalfEven(d));
}

// A window too small for the bands (BandHalfHeight below 2) still gets a finite scale: the
// divisor never drops below 1.
std::int32_t AutoScaleFor(const AcquisitionState& s, int channel) {
  const int rows = std::max(s.BandHalfHeight - 1, 1);
  const double quotient = static_cast<double>(s.MaxDeviation[channel]) / rows;
  return static_cast<std::int32_t>(std::max<std::int64_t>(Truncate(quotient), 1));
}

}  // namespace

void KeepScreenInBuffer(AcquisitionState& s) {
  const std::int64_t perSecond = static_cast<std::int64_t>(std::max(s.SampleRate, 1)) * ChannelsInUse(s);
  const std::int64_t fitting = std::max<std::int64_t>(SampleBufferCapacity / perSecond, 1);
  s.ScreenSeconds = static_cast<std::int32_t>(std::clamp<std::int64_t>(s.ScreenSeconds, 1, fitting));
}

void PrepareScreen(AcquisitionState& s) {
  KeepScreenInBuffer(s);
  const int channels = ChannelsInUse(s);
  // The first second of the screen, as far as the buffer holds it.
  const int firstSecond = std::clamp(s.SampleRate, 1, SampleBufferCapacity / channels);

  s.BandHalfHeight =
      static_cast<std::int32_t>(Truncate(static_cast<double>(s.PlotHeight) / (2.0 * channels)));
  for (int i = 1; i <= channels; ++i) s.BaselineY[i] = s.BandHalfHeight * (2 * i - 1);

  // The first set-up after an acquisition start measures even when FirstScreen is already clear
  // (a one-second screen clears it while its only second is gathered).
  if (s.FirstScreen || !s.ScreenSetUpSinceInit) {
    for (int i = 1; i <= channels; ++i) {
      s.ChannelOffset[i] = MeasureOffset(s, i, firstSecond);
      s.MaxDeviation[i] = MeasureMaxDeviation(s, i, firstSecond);
      s.AmplitudeScale[i] = AutoScaleFor(s, i);
      s.LastPlotY[i] = StartHeight(s, i);
    }
  } else if (s.ResetOffset) {
    for (int i = 1; i <= channels; ++i) {
      s.ChannelOffset[i] = MeasureOffset(s, i, firstSecond);
      s.LastPlotY[i] = StartHeight(s, i);
    }
  }
  s.ScreenSetUpSinceInit = true;

  s.ScreenSampleCount = s.ScreenSeconds * s.SampleRate;
  if (static_cast<std::int64_t>(s.ScreenSampleCount) * channels > SampleBufferCapacity)
    s.ScreenSampleCount = SampleBufferCapacity / channels;
  s.SamplesPerPixel = static_cast<double>(s.ScreenSampleCount) / std::max(s.PlotWidth, 1);
  if (s.SamplesPerPixel < kMinSamplesPerPixel) s.SamplesPerPixel = kMinSamplesPerPixel;
}

namespace {

// Frame, zero lines and the x origin of a new screen.
void OpenScreen(AcquisitionState& s, Canvas& canvas) {
  const int w = s.PlotWidth, h = s.PlotHeight;
  // The first fill stops at red time-shift marks only; the second meets no lime left and takes the
  // red away. When (10, 10) itself is red the first fill does nothing and the second stops at lime
  // lines, so a third fill (up to red, of which none is left) finishes the job: white in every case.
  // (Not quite every case: a non-red pixel walled in by adjacent red marks is left by the first
  // fill. The fills stay, and the image canvas makes a fill whose border colour no pixel has a
  // plain clear.)
  canvas.FloodFill(10, 10, clRed);
  canvas.FloodFill(10, 10, clLime);
  canvas.FloodFill(10, 10, clRed);

  canvas.SetPenColour(clBlue);
  canvas.MoveTo(0, 0);
  canvas.LineTo(w - 1, 0);
  canvas.LineTo(w - 1, h - 1);
  canvas.LineTo(0, h - 1);
  canvas.LineTo(0, 0);
  canvas.Repaint();

  canvas.SetPenColour(clLime);
  for (int i = 1; i <= ChannelsInUse(s); ++i) {
    canvas.MoveTo(0, s.BaselineY[i]);
    canvas.LineTo(w, s.BaselineY[i]);
  }
  if (s.ResizeRedraw)
    s.ResizeRedraw = false;  // the traces go on from where they ended
  else
    s.LastPlotX = 0;
  s.NewScreen = false;
}

void DrawFullHeightMark(const AcquisitionState& s, Canvas& canvas, int x) {
  canvas.MoveTo(x, 1);
  canvas.LineTo(x, s.PlotHeight - 1);
}

// The plot row of a sample d amplitude steps above the baseline: the baseline less the whole
// steps, at most the last row; a sample above the top of the plot is drawn on row 0. When d is not
// above the baseline the row is never negative, and below -2^30 it is the last row whatever the
// exact value: so d is truncated within 32 bits.
int RowOf(double d, std::int32_t baseline, int h) {
  if (d > baseline) return 0;
  const int steps = static_cast<int>(std::max(d, -1073741824.0));
  return std::min(baseline - steps, h - 1);
}

// The traces of the second just completed, with the device's second marks under them.
void DrawTraces(AcquisitionState& s, Canvas& canvas) {
  const int channels = ChannelsInUse(s);
  const int h = s.PlotHeight;
  // The reciprocal is taken first, in extended precision: with 0.2 samples per pixel instant n
  // lands on 5n - 1, as 1 / 0.2 (the double) is just below 5.
  const long double pixelsPerSample = 1.0L / s.SamplesPerPixel;
  const std::int64_t firstInstant = static_cast<std::int64_t>(s.ScreenSecond) * s.SampleRate + 1;
  const std::int64_t lastInstant =
      std::min<std::int64_t>(firstInstant + s.SampleRate - 1, SampleBufferCapacity / channels);

  // A surface that keeps nothing needs only where the traces end (the next second goes on there).
  const std::int64_t firstDrawn = canvas.Draws() ? firstInstant : std::max(firstInstant, lastInstant);
  const std::size_t count = static_cast<std::size_t>(std::max<std::int64_t>(lastInstant - firstDrawn + 1, 0));

  // The column of each instant is the same for every channel: the whole part of n x pixelsPerSample.
  // The products grow with n, so each whole part is found by counting up from the one before
  // (comparisons in extended precision, with no conversion of the product).
  std::vector<int> columns(count);
  if (count > 0) {
    std::int64_t column = Truncate(firstDrawn * pixelsPerSample);
    for (std::size_t k = 0; k < count; ++k) {
      const long double product = (firstDrawn + static_cast<std::int64_t>(k)) * pixelsPerSample;
      while (static_cast<long double>(column + 1) <= product) ++column;
      columns[k] = static_cast<int>(column);
    }
  }
  // Each channel's points go to the canvas in one call, broken only where a second mark is drawn.
  std::vector<CanvasPoint> points(count);

  int lastX = s.LastPlotX;
  canvas.SetPenColour(clBlack);
  for (int i = 1; i <= channels; ++i) {
    const double scale = s.AutoScale ? s.AmplitudeScale[i] : s.AmplitudeScale[1];
    const std::int32_t baseline = s.BaselineY[i];
    const std::int32_t offset = s.ChannelOffset[i];
    int y = s.LastPlotY[i];
    canvas.MoveTo(s.LastPlotX, y);
    const std::size_t first = count == 0 ? 0 : SamplePosition(s, firstDrawn - 1, i);
    std::size_t pending = 0;  // points[pending..] not handed to the canvas yet
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = first + k * static_cast<std::size_t>(channels);
      // Both values are 32-bit integers: their difference is exact in a double.
      const double d = (static_cast<double>(s.SampleBuffer[at]) - offset) / scale;
      y = RowOf(d, baseline, h);
      points[k] = {columns[k], y};
      if (i == 1 && s.SecondMarkFlags[at] == 1) {
        canvas.Polyline(points.data() + pending, k + 1 - pending);
        pending = k + 1;
        canvas.SetPenColour(clLime);
        DrawFullHeightMark(s, canvas, columns[k]);
        canvas.SetPenColour(clBlack);
        canvas.MoveTo(columns[k], y);
      }
    }
    canvas.Polyline(points.data() + pending, count - pending);
    if (count > 0) lastX = columns[count - 1];
    s.LastPlotY[i] = y;
  }
  s.LastPlotX = lastX;
}

void DrawTimeShiftMark(AcquisitionState& s, View& v, Canvas& canvas) {
  if (s.TimeShiftReceived) {
    v.SetColour(Control::GPSLabel, clLime);
    canvas.SetPenColour(clBlue);
  } else {
    v.SetColour(Control::GPSLabel, clRed);
    v.SetText(Control::SatLabel, "00");
    canvas.SetPenColour(clRed);
  }
  // The device's shift is at most about 0.16 s; the product is taken in 64 bits all the same.
  const std::int64_t product = static_cast<std::int64_t>(s.ShiftMicroseconds) * s.SampleRate;
  const long double shiftSamples = product / 1000000.0L;
  const int markX = static_cast<int>(RoundHalfEven((1.0L / s.SamplesPerPixel) * shiftSamples) + s.LastPlotX);
  DrawFullHeightMark(s, canvas, markX);
  canvas.SetPenColour(clLime);
}

}  // namespace

void PlotOneSecond(AcquisitionState& s, View& v) {
  Canvas& canvas = v.PlotCanvas();
  if (s.NewScreen) OpenScreen(s, canvas);

  // A zoom step sets ScreenSecond to ScreenSeconds: the second that closes the screen is not drawn.
  if (s.ScreenSecond < s.ScreenSeconds) {
    DrawTraces(s, canvas);
    if (s.ScreenSeconds < 600 && (s.ScreenSeconds < 60 || s.ScreenSecond % 10 == 0))
      DrawTimeShiftMark(s, v, canvas);
    if (s.ScreenSeconds > 60 && s.ScreenSecond % 60 == 0) {
      canvas.SetPenColour(clMaroon);
      DrawFullHeightMark(s, canvas, s.LastPlotX);
      canvas.SetPenColour(clLime);
    }
  }

  s.ScreenSecond += 1;
  if (s.ScreenSecond >= s.ScreenSeconds) {
    const ScreenStats stats = MeasureScreen(s);
    NoiseCheck(s, v, stats);
    SignalCheck(s, v, stats);
    s.ScreenSecond = 0;
    s.SampleWritePos = 0;
    s.NewScreen = true;
  }
  s.TimeShiftReceived = false;
  v.Repaint();
}

void ZoomInPanelClick(AcquisitionState& s) {
  s.ScreenSeconds = std::max(s.ScreenSeconds / 2, 1);
  s.ScreenSecond = s.ScreenSeconds;
  s.NewScreen = true;
}

void ZoomOutPanelClick(AcquisitionState& s) {
  const std::int64_t perSecond = static_cast<std::int64_t>(std::max(s.SampleRate, 1)) * ChannelsInUse(s);
  if (2 * s.ScreenSeconds * perSecond > SampleBufferCapacity)
    s.ScreenSeconds = static_cast<std::int32_t>(std::max<std::int64_t>(SampleBufferCapacity / perSecond, 1));
  else
    s.ScreenSeconds *= 2;
  s.ScreenSecond = s.ScreenSeconds;
  s.NewScreen = true;
}

void IncAmpPanelClick(AcquisitionState& s) {
  for (int i = 1; i <= ChannelsInUse(s); ++i)
    s.AmplitudeScale[i] =
        static_cast<std::int32_t>(std::max<std::int64_t>(RoundHalfEven(s.AmplitudeScale[i] / 4.0L), 1));
}

void DecAmpPanelClick(AcquisitionState& s) {
  for (int i = 1; i <= ChannelsInUse(s); ++i)
    s.AmplitudeScale[i] = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(s.AmplitudeScale[i]) * 4, kMaxAmplitudeScale));
}

PlotGeometry FormResize(AcquisitionState& s, int windowWidth, int windowHeight) {
  const int w = windowWidth - 26;
  int h = windowHeight - 253;
  if (w < s.NarrowWidthLimit) h -= 15;
  // A window smaller than the strip leaves no plot area; one pixel keeps every later step finite.
  s.PlotWidth = std::max(w, 1);
  s.PlotHeight = std::max(h, 1);
  s.ResizeRedraw = true;
  s.NewScreen = true;
  return {s.PlotWidth, s.PlotHeight};
}

}  // namespace velmont
