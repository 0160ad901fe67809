// The acquisition engine alone: the stream loop with every decoder, the control model on a canvas
// that draws nothing, and the recording with both lists written to a temporary directory. Input:
// 60 seconds of a 3-channel logger at 1000 samples per second with GPS and time-shift blocks, fed
// in the pieces a serial port delivers. The fastest line carries 46080 bytes per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "Acquisition.h"
#include "AcquisitionState.h"
#include "Clock.h"
#include "ControlModel.h"
#include "SimConfig.h"
#include "StreamGenerator.h"
#include "StreamLoop.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class StillClock : public velmont::Clock {
 public:
  velmont::TimeParts Now() override { return {2026, 6, 24, 15, 40, 5, 250}; }
};

// The simulated logger: boot text, its header, then 60 seconds of sine and noise on 3 channels
// at 1000 samples per second, each second with its second mark, GPS block and time-shift block.
const Bytes& Stream() {
  static const Bytes stream = [] {
    velmont::sim::SimConfig config;
    config.channels = 3;
    config.sampleRate = 1000;
    config.seconds = 60;
    config.startGpsSeconds = velmont::sim::GpsSecondsFromCivil(2026, 6, 24, 13, 45, 10);
    velmont::sim::StreamGenerator generator(config);
    Bytes bytes;
    generator.Preamble(bytes);
    while (generator.AppendSecond(bytes)) {
    }
    return bytes;
  }();
  return stream;
}

std::filesystem::path MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmont-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void RunOneStream(const Bytes& bytes, std::size_t chunk, bool save, const std::filesystem::path& dir) {
  auto s = std::make_unique<velmont::AcquisitionState>();
  velmont::NullCanvas canvas;
  velmont::ControlModel controls(canvas);
  StillClock clock;
  velmont::InitParams(*s, controls);
  s->WorkDir = dir;
  controls.PresetChecked(velmont::Control::SaveStreamCheckBox, save);
  controls.PresetChecked(velmont::Control::SaveErrorCheckBox, save);
  controls.PresetChecked(velmont::Control::SaveShiftCheckBox, save);
  velmont::StartAcquisition(*s, controls, clock);
  velmont::StreamLoop loop(*s, controls);
  loop.Connect2Vorn();
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    loop.Feed(bytes.data() + at, std::min(chunk, bytes.size() - at));
    while (loop.PauseRequestedMs() > 0) loop.Resume();  // a replay skips the fixed pauses
  }
  velmont::StopAcquisition(*s, controls);
  loop.Finish();
}

void SetRates(benchmark::State& state, std::size_t streamBytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * streamBytes));
  // How many times faster than the fastest line (460800 bit/s = 46080 bytes/s) the engine runs
  // (shown with a "/s" suffix: it is a rate of streams per second times the stream's line time).
  state.counters["x_line_rate"] = benchmark::Counter(static_cast<double>(streamBytes) / 46080.0,
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

// Arg: bytes per Feed (a serial port hands over a few dozen to a few thousand at a time).
// With recording: streamdat.bin, error.csv and shift.csv are written as the monitor writes them.
void BM_EngineRecording(benchmark::State& state) {
  const auto& bytes = Stream();
  const auto chunk = static_cast<std::size_t>(state.range(0));
  const std::filesystem::path dir = MakeTempDir();
  for (auto _ : state) {
    RunOneStream(bytes, chunk, true, dir);
    state.PauseTiming();
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove(entry.path());
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
  SetRates(state, bytes.size());
}
BENCHMARK(BM_EngineRecording)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

// The same without any file: framing, decoding, checks and plot arithmetic only.
void BM_EngineMonitorOnly(benchmark::State& state) {
  const auto& bytes = Stream();
  const auto chunk = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) RunOneStream(bytes, chunk, false, {});
  SetRates(state, bytes.size());
}
BENCHMARK(BM_EngineMonitorOnly)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
