// Fuzz target for the stream loop. The first four bytes pick the options (recording on or off, a
// one-second or eight-second screen, channel count, sample rate, chunk size); the rest is the
// device's stream. The stream is run fed whole and fed in chunks: both must give the same window
// writes and the same files, and neither may touch memory it does not own (the sanitizers watch).
#include <unistd.h>
#include <cstdint>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Acquisition.h"
#include "Config.h"
#include "ControlModel.h"
#include "StreamLoop.h"

namespace {

using namespace velmont;
namespace fs = std::filesystem;

struct Options {
  bool saveStream;
  int screenSeconds;
  int channels;
  int sampleRate;
  std::size_t chunk;
};

struct Result {
  std::vector<std::string> events;
  std::map<std::string, std::string> files;
};

const fs::path& WorkDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("velmont-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

Result Run(const Options& o, const std::uint8_t* data, std::size_t size, std::size_t chunk) {
  for (const auto& entry : fs::directory_iterator(WorkDir())) fs::remove(entry.path());
  Result r;
  AcquisitionState s;
  s.WorkDir = WorkDir();
  s.ChannelCount = o.channels;
  s.SampleRate = o.sampleRate;
  s.ScreenSeconds = o.screenSeconds;
  NullCanvas canvas;
  ControlModel view(canvas);
  view.PresetChecked(Control::SaveStreamCheckBox, o.saveStream);
  InitStart(s, view);
  LoadConfig(s);
  StreamLoop loop(s, view);
  loop.Connect2Vorn();
  view.SetObserver([&](const ViewEvent& e) { r.events.push_back(ToString(e)); });
  for (std::size_t at = 0; at < size; at += chunk) {
    loop.Feed(data + at, std::min(chunk, size - at));
    while (loop.PauseRequestedMs() > 0) loop.Resume();
  }
  s.StopRequested = true;
  loop.Finish();
  for (const auto& entry : fs::directory_iterator(WorkDir())) {
    std::ifstream in(entry.path(), std::ios::binary);
    r.files[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const Options o{(data[0] & 1) != 0, (data[0] & 2) != 0 ? 1 : 8, data[1] % 6 + 1, data[2] % 50 + 1,
                  static_cast<std::size_t>(data[3] % 64) + 1};
  data += 4;
  size -= 4;
  const Result whole = Run(o, data, size, std::max<std::size_t>(size, 1));
  const Result split = Run(o, data, size, o.chunk);
  if (whole.events != split.events || whole.files != split.files) std::abort();
  return 0;
}
