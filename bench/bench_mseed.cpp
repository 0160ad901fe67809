// The miniSEED export's cost: an hour of a 3-channel logger at 1000 samples per second replayed
// through the engine without and with the export stage writing the SDS archive, and libmseed's own
// Steim-2 packing of the same samples (no timing, no archive) for comparison.
#include <benchmark/benchmark.h>
#include <libmseed.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "Acquisition.h"
#include "AcquisitionState.h"
#include "ArchiveExport.h"
#include "Clock.h"
#include "ControlModel.h"
#include "SimConfig.h"
#include "StreamGenerator.h"
#include "StreamLoop.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// One hour of 3 channels at 1000 samples per second is 3 × 1000 × 3600 = 10.8 million samples,
// shared by every benchmark here.
constexpr int Channels = 3;
constexpr int Rate = 1000;
constexpr int Seconds = 3600;

// Now always returns the same time, so each replay starts the acquisition from an identical clock
// reading.
class StillClock : public velmont::Clock {
 public:
  velmont::TimeParts Now() override { return {2026, 6, 24, 15, 40, 5, 250}; }
};

// The stream bytes and the samples the generator reports as its truth. The libmseed benchmark
// packs exactly the values the engine replays.
struct Hour {
  Bytes stream;
  std::vector<std::vector<std::int32_t>> samples;  // per channel
};

const Hour& TheHour() {
  // The static is built on the first call, before any timed loop starts, so generating the hour is
  // never measured.
  static const Hour hour = [] {
    velmont::sim::SimConfig config;
    config.channels = Channels;
    config.sampleRate = Rate;
    config.seconds = Seconds;
    config.startGpsSeconds = velmont::sim::GpsSecondsFromCivil(2026, 6, 24, 13, 0, 0);
    velmont::sim::StreamGenerator generator(config);
    Hour h;
    h.samples.resize(Channels);
    generator.Preamble(h.stream);
    velmont::sim::SecondTruth truth;
    // Each second's instants are split into per-channel vectors. AppendSecond returns false once
    // config.seconds seconds have been written.
    while (generator.AppendSecond(h.stream, &truth))
      for (const auto& instant : truth.instants)
        for (std::size_t c = 0; c < Channels; ++c) h.samples[c].push_back(instant.values[c]);
    return h;
  }();
  return hour;
}

std::filesystem::path MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmont-bench-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place; if it fails, an empty path comes back.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// The headless replay's work without the plot: every byte through the stream loop in 64 KiB pieces.
void Replay(const Bytes& bytes, velmont::StreamObserver* observer) {
  auto s = std::make_unique<velmont::AcquisitionState>();
  velmont::NullCanvas canvas;
  velmont::ControlModel controls(canvas);
  StillClock clock;
  velmont::InitParams(*s, controls);
  velmont::StartAcquisition(*s, controls, clock);
  velmont::StreamLoop loop(*s, controls);
  // A null observer (BM_ReplayHour) runs the loop with no export stage.
  loop.SetObserver(observer);
  loop.Connect2Vorn();
  constexpr std::size_t chunk = 65536;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    // The Resume loop after each Feed skips any pause the loop asks for, so the hour replays as
    // fast as the engine allows.
    loop.Feed(bytes.data() + at, std::min(chunk, bytes.size() - at));
    while (loop.PauseRequestedMs() > 0) loop.Resume();
  }
  velmont::StopAcquisition(*s, controls);
  loop.Finish();
}

void BM_ReplayHour(benchmark::State& state) {
  const Hour& hour = TheHour();
  for (auto _ : state) Replay(hour.stream, nullptr);
}
// The count is fixed at three because each iteration replays a whole hour.
BENCHMARK(BM_ReplayHour)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReplayHourWithArchive(benchmark::State& state) {
  const Hour& hour = TheHour();
  const std::filesystem::path dir = MakeTempDir();
  std::int64_t records = 0;
  for (auto _ : state) {
    {
      // The archive lives inside the inner block, so its destructor, and whatever it does on
      // closing, runs in the timed part. The record count is read before that.
      velmont::ArchiveExport archive(dir, velmont::ExportSettings{});
      Replay(hour.stream, &archive.Export());
      records = archive.Archive().RecordsWritten();
    }
    // Emptying and recreating the directory happens untimed, so every iteration writes a fresh
    // archive.
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
  // The counter shows the record count of the last iteration.
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_ReplayHourWithArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

// Counts the records it is handed without keeping them, so only timing and packing are measured.
class CountingSink final : public velmont::RecordSink {
 public:
  void TakeRecord(const velmont::MiniSeedRecord&) override { ++records; }
  std::int64_t records = 0;
};

// The export stage without the archive: timing and packing only.
void BM_ReplayHourWithExportOnly(benchmark::State& state) {
  const Hour& hour = TheHour();
  std::int64_t records = 0;
  for (auto _ : state) {
    CountingSink sink;
    // The time source always returns zero, in place of the SystemNowUs that the headless run
    // passes.
    velmont::MiniSeedExport exporter(velmont::ExportSettings{}, [] { return std::int64_t{0}; });
    exporter.AddSink(&sink);
    Replay(hour.stream, &exporter);
    records = sink.records;
  }
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_ReplayHourWithExportOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// msr_pack calls this once for each finished record; count is the handler data, here the records
// counter.
void PackedRecord(char*, int, void* count) {
  ++*static_cast<std::int64_t*>(count);
}

// libmseed alone: each channel's hour packed into 512-byte Steim-2 records in one call.
void BM_LibmseedPackHour(benchmark::State& state) {
  const Hour& hour = TheHour();
  std::int64_t records = 0;
  for (auto _ : state) {
    // Reset on each iteration, so the counter shows one hour's records across all channels.
    records = 0;
    for (const auto& channel : hour.samples) {
      // A copy, because datasamples needs a pointer it can write through; the copy is part of the
      // timed work.
      std::vector<std::int32_t> samples = channel;
      MSRecord* msr = msr_init(nullptr);
      std::strcpy(msr->network, "XX");
      std::strcpy(msr->station, "001");
      std::strcpy(msr->location, "00");
      std::strcpy(msr->channel, "GHZ");
      msr->samprate = Rate;
      msr->sampletype = 'i';
      msr->encoding = DE_STEIM2;
      msr->reclen = 512;
      // In libmseed, 1 means big-endian.
      msr->byteorder = 1;
      msr->starttime = 1'782'306'000'000'000;
      msr->datasamples = samples.data();
      msr->numsamples = static_cast<int64_t>(samples.size());
      int64_t packed = 0;
      // The flag 1 asks for every sample to be packed, including a last part-filled record.
      msr_pack(msr, &PackedRecord, &records, &packed, 1, 0);
      // Cleared before msr_free so the free does not release the vector's buffer, which the vector
      // owns.
      msr->datasamples = nullptr;
      msr_free(&msr);
    }
  }
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_LibmseedPackHour)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
