// The acquisition engine alone: the stream loop with every decoder, the control model on a canvas
// that draws nothing, and the recording with both lists written to a temporary directory. Input:
// 60 seconds of a 3-channel logger at 1000 samples per second with GPS and time-shift blocks, fed
// in the pieces a serial port delivers, and 60 seconds of the fullest line (6 x 1840 samples per
// second), clean and with sample-count errors. The fastest line carries 46080 bytes per second.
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

// The simulated logger: boot text, its header, then 60 seconds of sine and noise, each second with
// its second mark, GPS block and time-shift block. dropRate: the share of data blocks left out
// (each leaves its second one sample short: a sample-count error).
Bytes MakeStream(int channels, int sampleRate, double dropRate = 0.0) {
  velmont::sim::SimConfig config;
  config.channels = channels;
  config.sampleRate = sampleRate;
  config.seconds = 60;
  config.startGpsSeconds = velmont::sim::GpsSecondsFromCivil(2026, 6, 24, 13, 45, 10);
  if (dropRate > 0) config.faults.push_back({velmont::sim::FaultKind::DropBlock, dropRate, std::nullopt});
  velmont::sim::StreamGenerator generator(config);
  Bytes bytes;
  generator.Preamble(bytes);
  while (generator.AppendSecond(bytes)) {
  }
  return bytes;
}

// 3 channels at 1000 samples per second.
const Bytes& Stream() {
  static const Bytes stream = MakeStream(3, 1000);
  return stream;
}

// The fullest line, 6 channels at 1840 samples per second, clean or with about 2000 sample-count
// errors an hour.
const Bytes& FullLineStream(bool withErrors) {
  static const Bytes clean = MakeStream(6, 1840);
  static const Bytes errors = MakeStream(6, 1840, 0.0003);
  return withErrors ? errors : clean;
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
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(streamBytes));
  // How many times faster than the fastest line (460800 bit/s = 46080 bytes/s) the engine runs
  // (shown with a "/s" suffix: it is a rate of streams per second times the stream's line time).
  state.counters["x_line_rate"] = benchmark::Counter(static_cast<double>(streamBytes) / 46080.0,
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

void RunRepeatedly(benchmark::State& state, const Bytes& bytes, std::size_t chunk, bool save) {
  const std::filesystem::path dir = save ? MakeTempDir() : std::filesystem::path{};
  for (auto _ : state) {
    RunOneStream(bytes, chunk, save, dir);
    if (!save) continue;
    state.PauseTiming();
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove(entry.path());
    state.ResumeTiming();
  }
  if (save) std::filesystem::remove_all(dir);
  SetRates(state, bytes.size());
}

// Arg: bytes per Feed (a serial port hands over a few dozen to a few thousand at a time).
// With recording: streamdat.bin, error.csv and shift.csv are written as the monitor writes them.
void BM_EngineRecording(benchmark::State& state) {
  RunRepeatedly(state, Stream(), static_cast<std::size_t>(state.range(0)), true);
}
BENCHMARK(BM_EngineRecording)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

// The same without any file: framing, decoding, checks and plot arithmetic only.
void BM_EngineMonitorOnly(benchmark::State& state) {
  RunRepeatedly(state, Stream(), static_cast<std::size_t>(state.range(0)), false);
}
BENCHMARK(BM_EngineMonitorOnly)->Arg(4096)->Unit(benchmark::kMillisecond);

// The fullest line in the 64 KiB pieces a replay reads. Args: with recording and lists (0/1),
// with about 2000 sample-count errors an hour (0/1).
void BM_EngineFullLine(benchmark::State& state) {
  RunRepeatedly(state, FullLineStream(state.range(1) != 0), 65536, state.range(0) != 0);
}
BENCHMARK(BM_EngineFullLine)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
