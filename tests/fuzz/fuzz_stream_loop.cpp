// Fuzz target of the acquisition engine through its stream loop. The first bytes pick the window's
// settings, the chunking and config.txt (FuzzInput.h); the rest is the device's stream. It is fed
// twice: whole, and in chunks of varying size with the header pause lasting a few chunks; after
// each chunk the engine's invariants must hold (LoopInvariants.h). Both runs are then stopped and
// must give the same window writes, the same drawing on the plot, the same files and the same
// miniSEED records, each of them valid (RecordChecks.h). The sanitizers watch every memory access
// on the way.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Acquisition.h"
#include "ControlModel.h"
#include "FuzzInput.h"
#include "HighPass.h"
#include "LoopInvariants.h"
#include "MiniSeedExport.h"
#include "RecordChecks.h"
#include "Recording.h"
#include "StreamLoop.h"

namespace {

using namespace velmont;
using namespace velmont::fuzz;
namespace fs = std::filesystem;

class FixedClock : public Clock {
 public:
  TimeParts Now() override { return {2024, 3, 1, 12, 0, 0, 0}; }
};

// Keeps a digest of every drawing call, so that two runs can be compared without storing them.
class DigestCanvas : public Canvas {
 public:
  void SetPenColour(Rgb colour) override { Add('p', colour.r, colour.g * 256 + colour.b); }
  void MoveTo(int x, int y) override { Add('m', x, y); }
  void LineTo(int x, int y) override { Add('l', x, y); }
  void FloodFill(int x, int y, Rgb border) override { Add('f', x, y + border.r + border.g + border.b); }
  void Repaint() override { Add('r', 0, 0); }
  std::uint64_t Digest() const { return digest_; }
  long Calls() const { return calls_; }

 private:
  void Add(char kind, int a, int b) {
    for (std::uint64_t part :
         {std::uint64_t(kind), std::uint64_t(std::uint32_t(a)), std::uint64_t(std::uint32_t(b))})
      digest_ = (digest_ ^ part) * 1099511628211ull;
    ++calls_;
  }
  std::uint64_t digest_ = 1469598103934665603ull;
  long calls_ = 0;
};

struct Outcome {
  std::vector<std::string> events;
  std::map<std::string, std::string> files;
  std::uint64_t plotDigest = 0;
  long plotCalls = 0;
  std::string ioError;
  std::uint64_t recordDigest = 0;
  long records = 0;
  bool operator==(const Outcome&) const = default;
};

// One working directory per process; each run starts with it empty.
const fs::path& WorkDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("velmont-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(WorkDir(), ignored);
    });
    return d;
  }();
  return dir;
}

void EmptyWorkDir() {
  for (const auto& entry : fs::directory_iterator(WorkDir())) fs::remove_all(entry.path());
}

std::map<std::string, std::string> ReadWorkDir() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(WorkDir())) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// The window as the user leaves it before START, as the headless monitor sets it up.
void SetUpControls(const FuzzOptions& o, AcquisitionState& s, ControlModel& view) {
  InitParams(s, view);
  s.WorkDir = WorkDir();
  s.PlotWidth = o.plotWidth;
  s.PlotHeight = o.plotHeight;
  s.NarrowWidthLimit = o.plotWidth - 10;
  view.PresetText(Control::BaudComboBox, "460800");
  view.PresetText(Control::ChanComboBox, std::to_string(o.channels));
  s.ChannelCount = o.channels;
  view.PresetText(Control::SrateComboBox, std::to_string(o.sampleRate));
  s.SampleRate = o.sampleRate;
  s.ScreenSeconds = o.screenSeconds;
  view.PresetChecked(Control::SaveStreamCheckBox, o.saveStream);
  view.PresetChecked(Control::SaveErrorCheckBox, o.saveErrors);
  view.PresetChecked(Control::SaveShiftCheckBox, o.saveShift);
  view.PresetChecked(Control::LoadExtCheckBox, o.extHeader);
  view.PresetChecked(Control::AutoScaleCheckBox, o.autoScale);
  if (!o.resetOffset) {
    view.PresetChecked(Control::OffsetCheckBox, false);
    OffsetCheckBoxClick(s, false);
  }
  if (o.highPass) {
    view.PresetChecked(Control::FilterCheckBox, true);
    FilterCheckBoxClick(s, view, true);
  }
}

// Feeds the stream whole (split = false) or in chunks, then stops as the STOP click does.
Outcome Run(const FuzzInput& in, bool split) {
  const FuzzOptions& o = in.options;
  EmptyWorkDir();
  if (o.writeConfig) std::ofstream(WorkDir() / ConfigFileName, std::ios::binary) << o.config;

  Outcome out;
  auto state = std::make_unique<AcquisitionState>();
  AcquisitionState& s = *state;
  DigestCanvas canvas;
  ControlModel view(canvas);
  SetUpControls(o, s, view);
  FixedClock clock;
  FedSoFar fed;
  view.SetObserver([&](const ViewEvent& e) {
    if (e.control == Control::StatusBar && e.kind == ViewEvent::Kind::Text && e.text == StatusHeaderReceived)
      fed.headerEnded = true;
    out.events.push_back(ToString(e));
  });

  StartAcquisition(s, view, clock);
  StreamLoop loop(s, view);
  // The export stage as the archive runs it; samples no GPS time reaches get a fixed PC clock.
  CheckingSink records;
  ExportSettings exportSettings;
  exportSettings.latencySeconds = 1 + o.chunkSeed % 5;
  MiniSeedExport exporter(exportSettings, [] { return std::int64_t{1'709'294'400'000'000}; });
  exporter.AddSink(&records);
  loop.SetObserver(&exporter);
  try {
    loop.Connect2Vorn();
    ChunkSizes sizes(o.chunkSeed, o.largestChunk);
    int pausedChunks = 0;
    for (std::size_t at = 0; at < in.streamSize;) {
      const std::size_t n = split ? std::min(sizes.Next(), in.streamSize - at) : in.streamSize;
      for (std::size_t i = at; i < at + n; ++i)
        fed.dataMarkers += in.stream[i] == DataMarker || in.stream[i] == SecondMarker;
      loop.Feed(in.stream + at, n);
      at += n;
      // The driver's timer hands the complete blocks to the file between two reads of the port:
      // the finished file must come out the same as when they wait for the flushes.
      if (split) loop.FlushCompleteBlocks();
      // The driver keeps feeding during a header pause; it ends after a few chunks (the whole run
      // ends it at once).
      if (loop.PauseRequestedMs() > 0 && (!split || ++pausedChunks > o.pauseChunks)) {
        while (loop.PauseRequestedMs() > 0) loop.Resume();
        pausedChunks = 0;
      }
      if (split) CheckLoopInvariants(s, view, loop, fed);
    }
    while (loop.PauseRequestedMs() > 0) loop.Resume();
    CheckLoopInvariants(s, view, loop, fed);
    StopAcquisition(s, view);
    loop.Finish();
  } catch (const IoError& error) {
    // As the driver does: the loop has ended, every file is released without further checks.
    out.ioError = error.what();
    AbandonFiles(s);
  }
  if (!loop.Ended())
    InvariantBroken("the loop ended at the stop", static_cast<long long>(loop.CurrentStep()));
  if (records.Ended() != 1) InvariantBroken("the export ends once with the acquisition", records.Ended());
  out.recordDigest = records.Digest();
  out.records = records.Records();
  out.files = ReadWorkDir();
  out.plotDigest = canvas.Digest();
  out.plotCalls = canvas.Calls();
  return out;
}

void ReportDifference(const Outcome& whole, const Outcome& split) {
  std::fprintf(stderr, "fed whole and fed in chunks differ:\n");
  if (whole.events != split.events) {
    std::size_t i = 0;
    while (i < whole.events.size() && i < split.events.size() && whole.events[i] == split.events[i]) ++i;
    std::fprintf(stderr, "  window write %zu: whole '%s', split '%s'\n", i,
                 i < whole.events.size() ? whole.events[i].c_str() : "(none)",
                 i < split.events.size() ? split.events[i].c_str() : "(none)");
  }
  if (whole.files != split.files) {
    for (const auto& [name, bytes] : whole.files) {
      auto it = split.files.find(name);
      if (it == split.files.end())
        std::fprintf(stderr, "  %s only fed whole\n", name.c_str());
      else if (it->second != bytes)
        std::fprintf(stderr, "  %s differs (%zu and %zu bytes)\n", name.c_str(), bytes.size(),
                     it->second.size());
    }
    for (const auto& [name, bytes] : split.files)
      if (!whole.files.count(name)) std::fprintf(stderr, "  %s only fed in chunks\n", name.c_str());
  }
  if (whole.plotDigest != split.plotDigest)
    std::fprintf(stderr, "  plot: %ld and %ld drawing calls\n", whole.plotCalls, split.plotCalls);
  if (whole.recordDigest != split.recordDigest)
    std::fprintf(stderr, "  miniSEED: %ld and %ld records\n", whole.records, split.records);
  if (whole.ioError != split.ioError)
    std::fprintf(stderr, "  I/O error: '%s' and '%s'\n", whole.ioError.c_str(), split.ioError.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in;
  if (!ReadFuzzInput(data, size, in)) return 0;
  const Outcome whole = Run(in, false);
  const Outcome split = Run(in, true);
  if (!(whole == split)) {
    ReportDifference(whole, split);
    std::abort();
  }
  // The working directory is the harness's own: no write may fail there, and no stream may make
  // an I/O error (the start patch moves only the stream bytes the recording holds).
  if (!whole.ioError.empty()) {
    std::fprintf(stderr, "I/O error: %s\n", whole.ioError.c_str());
    std::abort();
  }
  return 0;
}
