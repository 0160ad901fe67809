// The per-block and per-byte costs of the recording side: decoding a correct data block, appending
// received bytes to StreamBuffer, and the last-second flush of one block to a real file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "Constants.h"
#include "DataBlock.h"
#include "Recording.h"

namespace velmont {
namespace {

void FillCorrectBlock(AcquisitionState& s, int channels) {
  s.ChannelCount = channels;
  s.BlockPayloadLength = 4 * channels;
  for (int i = 1; i <= 4 * channels; ++i)
    s.BlockPayload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 9 % 128);
  s.BlockPos = 4 * channels + 1;
  s.StreamByte = DataMarker;
}

// A correct block outside the last second of the screen: integer work and stores only.
void BM_DecodeDataBlock(benchmark::State& state) {
  AcquisitionState s;
  FillCorrectBlock(s, static_cast<int>(state.range(0)));
  s.ScreenSeconds = 8;
  s.ScreenSecond = 0;
  for (auto _ : state) {
    DecodeDataBlock(s);
    if (s.SampleWritePos + s.ChannelCount > SampleBufferCapacity) s.SampleWritePos = 0;
    benchmark::DoNotOptimize(s.SampleBuffer.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeDataBlock)->Arg(3)->Arg(6);

// One received byte into StreamBuffer, emptied once per screen as the flush would.
void BM_AppendStreamByte(benchmark::State& state) {
  AcquisitionState s;
  std::uint8_t byte = 0;
  for (auto _ : state) {
    AppendStreamByte(s, byte++ & 0x7F);
    if (s.StreamBufferLength == StreamBufferInitialSize) s.StreamBufferLength = 0;
  }
  state.SetBytesProcessed(state.iterations());
}
BENCHMARK(BM_AppendStreamByte);

// The last-second flush of one 3-channel block (13 bytes) to a file in the temporary directory.
void BM_FlushOneBlock(benchmark::State& state) {
  AcquisitionState s;
  std::random_device random;
  s.WorkDir = std::filesystem::temp_directory_path() / ("velmont-bench-" + std::to_string(random()));
  std::filesystem::create_directories(s.WorkDir);
  s.SaveStream = true;
  OpenRecordingFile(s);
  for (auto _ : state) {
    for (int i = 0; i < 13; ++i) AppendStreamByte(s, i == 0 ? DataMarker : 0x11);
    FlushStreamBuffer(s);
  }
  state.SetBytesProcessed(state.iterations() * 13);
  AbandonFiles(s);
  std::filesystem::remove_all(s.WorkDir);
}
BENCHMARK(BM_FlushOneBlock);

}  // namespace
}  // namespace velmont
