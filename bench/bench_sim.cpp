// How fast the simulated logger generates its stream: to memory, and to a file as velmont-sim --out
// writes it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "PacedFeed.h"
#include "StreamGenerator.h"

namespace {

using namespace velmont::sim;

SimConfig BenchConfig(int channels, int rate) {
  SimConfig c;
  c.channels = channels;
  c.sampleRate = rate;
  c.baud = 100000000;  // no line limit: generation speed only
  return c;
}

// One second of stream per iteration, appended to a reused buffer.
void BM_GenerateSecondToMemory(benchmark::State& state) {
  StreamGenerator gen(BenchConfig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  std::vector<std::uint8_t> out;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    gen.AppendSecond(out);
    bytes += static_cast<std::int64_t>(out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_GenerateSecondToMemory)->Args({1, 100})->Args({3, 1000})->Args({6, 1840})->Args({6, 4000});

// The same with the ground truth kept, as the tests use it.
void BM_GenerateSecondWithTruth(benchmark::State& state) {
  StreamGenerator gen(BenchConfig(6, 4000));
  std::vector<std::uint8_t> out;
  SecondTruth truth;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    gen.AppendSecond(out, &truth);
    bytes += static_cast<std::int64_t>(out.size());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_GenerateSecondWithTruth);

// velmont-sim --out FILE: 60 seconds of six channels at 4000 sps (about 6 MB) per iteration.
void BM_WriteStreamToFile(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "velmont-bench-sim.bin";
  std::int64_t bytes = 0;
  for (auto _ : state) {
    SimConfig config = BenchConfig(6, 4000);
    config.seconds = 60;
    StreamGenerator gen(config);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    FdSink sink(fd);
    std::atomic<bool> stop{false};
    RunUnpaced(gen, sink, stop);
    bytes += ::lseek(fd, 0, SEEK_END);
    ::close(fd);
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteStreamToFile)->Unit(benchmark::kMillisecond);

}  // namespace
