// Drawing and checking cost of the plot, as a share of real time: one second of data at the
// highest rate the controls offer (4000 samples/s, 6 channels: 24000 segments), and the two
// checks over a full buffer (76800 values).
#include <benchmark/benchmark.h>

#include <ctime>
#include <random>

#include "AcquisitionState.h"
#include "Checks.h"
#include "ImageCanvas.h"
#include "Plot.h"
#include "View.h"

namespace velmont {
namespace {

class BenchView : public View {
 public:
  explicit BenchView(Canvas& canvas) : canvas_(canvas) {}
  void SetText(Control, const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
  void SetColour(Control, Rgb) override {}
  void SetChecked(Control, bool) override {}
  void SetEnabled(Control, bool) override {}
  void AppendLine(Control, const std::string&) override {}
  void SetVisible(Control, bool) override {}
  void SetHint(Control, const std::string&) override {}
  void Repaint() override {}
  std::string Text(Control) const override { return {}; }
  bool Checked(Control) const override { return false; }
  Canvas& PlotCanvas() override { return canvas_; }

 private:
  Canvas& canvas_;
};

// A sine of a quarter band plus noise of a few pixels on every channel.
void FillScreen(AcquisitionState& s) {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 2000.0);
  const int instants = SampleBufferCapacity / s.ChannelCount;
  for (int t = 0; t < instants; ++t)
    for (int c = 1; c <= s.ChannelCount; ++c)
      s.SampleBuffer[static_cast<std::size_t>(t * s.ChannelCount + c - 1)] =
          static_cast<std::int32_t>(c * 100000 + 40000 * std::sin(t * 0.01 * c) + noise(random));
  s.SampleWritePos = instants * s.ChannelCount;
}

// The thread's CPU time: the machine may be shared, and the share of real time the monitor needs
// is the processor time its work takes.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void ReportShareOfRealTime(benchmark::State& state, double seconds, double dataSecondsPerIteration) {
  state.counters["cpu_percent_of_real_time"] =
      100.0 * seconds / (static_cast<double>(state.iterations()) * dataSecondsPerIteration);
}

void BM_PlotOneSecond_4000x6(benchmark::State& state) {
  AcquisitionState s;
  s.ChannelCount = 6;
  s.SampleRate = 4000;
  s.ScreenSeconds = 3;
  s.AutoScale = true;
  FillScreen(s);
  ImageCanvas canvas(990, 542);
  BenchView view(canvas);
  PrepareScreen(s);
  PlotOneSecond(s, view);  // erase and frame once
  const double start = CpuSeconds();
  for (auto _ : state) {
    s.ScreenSecond = 1;  // always the middle second: no erase, no checks
    s.LastPlotX = 0;
    PlotOneSecond(s, view);
  }
  ReportShareOfRealTime(state, CpuSeconds() - start, 1.0);
  state.SetItemsProcessed(state.iterations() * 24000);  // segments
}
BENCHMARK(BM_PlotOneSecond_4000x6)->Unit(benchmark::kMillisecond);

void BM_WholeScreen_4000x6(benchmark::State& state) {
  // Three seconds with the screen set-up, the erase (three fills), the frame and the checks.
  AcquisitionState s;
  s.ChannelCount = 6;
  s.SampleRate = 4000;
  s.ScreenSeconds = 3;
  FillScreen(s);
  ImageCanvas canvas(990, 542);
  BenchView view(canvas);
  const double start = CpuSeconds();
  for (auto _ : state) {
    s.NewScreen = true;
    s.ScreenSecond = 0;
    PrepareScreen(s);
    for (int second = 0; second < 3; ++second) {
      s.SampleWritePos = 72000;
      PlotOneSecond(s, view);
    }
  }
  ReportShareOfRealTime(state, CpuSeconds() - start, 3.0);
}
BENCHMARK(BM_WholeScreen_4000x6)->Unit(benchmark::kMillisecond);

void BM_Checks_FullBuffer(benchmark::State& state) {
  // 6 channels at 800 samples/s for 16 s: 76800 values.
  AcquisitionState s;
  s.ChannelCount = 6;
  s.SampleRate = 800;
  s.ScreenSeconds = 16;
  FillScreen(s);
  ImageCanvas canvas(10, 10);
  BenchView view(canvas);
  const double start = CpuSeconds();
  for (auto _ : state) {
    NoiseCheck(s, view);
    SignalCheck(s, view);
  }
  ReportShareOfRealTime(state, CpuSeconds() - start, 16.0);
  state.SetItemsProcessed(state.iterations() * 76800);
}
BENCHMARK(BM_Checks_FullBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmont
