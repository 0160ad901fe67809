// The miniSEED export stage without a window: the station codes and their refusals, the sample
// timer's conventions case by case, and the stage fed by the stream loop with the simulator's
// stream (every sample handed out by the end, the latency limit, the same records at any chunking).
#include <libmseed.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ArchiveExport.h"
#include "ExportSettings.h"
#include "LoopTestUtil.h"
#include "MiniSeedExport.h"
#include "SampleTimer.h"
#include "SimTestUtil.h"

namespace velmont::testing {
namespace {

// --- Codes and station.txt ----------------------------------------------------------------------

TEST(ExportSettings, BadCodesAreRefusedNamingTheKey) {
  struct Row {
    const char* key;
    const char* value;
    bool ok;
  };
  const Row rows[] = {{"NET", "GE", true},
                      {"net", "ge", true},
                      {"NET", "GEO", false},
                      {"NET", "", false},
                      {"STA", "ROOF1", true},
                      {"STA", "ROOF12", false},
                      {"STA", "A B", false},
                      {"LOC", "", true},
                      {"LOC", "--", true},
                      {"LOC", "100", false},
                      {"SENSOR", "broadband", true},
                      {"SENSOR", "strong", false},
                      {"SEED-CODES", "1=00.HHZ,4=HNZ", true},
                      {"SEED-CODES", "7=HHZ", false},
                      {"SEED_CODES", "1=HZ", false},
                      {"GPS-SECOND-OFFSET", "-1", true},
                      {"GPS-SECOND-OFFSET", "x", false},
                      {"MSEED-LATENCY", "0", false},
                      {"MSEED-LATENCY", "30", true},
                      {"COLOUR", "red", false}};
  for (const Row& r : rows) {
    ExportSettings s;
    const std::string error = SetExportKey(s, r.key, r.value);
    EXPECT_EQ(error.empty(), r.ok) << r.key << "=" << r.value << ": " << error;
    std::string key = r.key;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::replace(key.begin(), key.end(), '_', '-');
    if (!r.ok) {
      EXPECT_NE(error.find(key), std::string::npos) << error;
    }
  }
}

TEST(ExportSettings, CodesFollowTheRateTheSensorAndTheOverrides) {
  ExportSettings s;
  EXPECT_EQ(CodesForChannel(s, 1, 25, "").station, "VORN");  // no device header yet
  EXPECT_EQ(CodesForChannel(s, 1, 25, "a-12b3x").station, "A12B3");
  struct Row {
    int channel, rate;
    SensorKind sensor;
    const char *location, *channelCode;
  };
  const Row rows[] = {
      {1, 25, SensorKind::ShortPeriod, "00", "SHZ"},   {2, 79, SensorKind::ShortPeriod, "00", "SHN"},
      {3, 80, SensorKind::ShortPeriod, "00", "EHE"},   {4, 250, SensorKind::ShortPeriod, "10", "DHZ"},
      {5, 1000, SensorKind::ShortPeriod, "10", "GHN"}, {6, 4000, SensorKind::ShortPeriod, "10", "GHE"},
      {1, 40, SensorKind::Broadband, "00", "BHZ"},     {1, 100, SensorKind::Broadband, "00", "HHZ"},
      {1, 500, SensorKind::Broadband, "00", "CHZ"},    {1, 2000, SensorKind::Broadband, "00", "FHZ"}};
  for (const Row& r : rows) {
    s.sensor = r.sensor;
    const SeedCodes c = CodesForChannel(s, r.channel, r.rate, "001");
    EXPECT_EQ(c.location, r.location) << r.channel << " " << r.rate;
    EXPECT_EQ(c.channel, r.channelCode) << r.channel << " " << r.rate;
  }
  ASSERT_EQ(SetExportKey(s, "SEED-CODES", "1=20.HNZ,2=HN1"), "");
  ASSERT_EQ(SetExportKey(s, "LOC", "05"), "");
  EXPECT_EQ(CodesForChannel(s, 1, 100, "001").location, "20");
  EXPECT_EQ(CodesForChannel(s, 1, 100, "001").channel, "HNZ");
  EXPECT_EQ(CodesForChannel(s, 2, 100, "001").location, "05");  // the sensor's own location kept
  EXPECT_EQ(CodesForChannel(s, 2, 100, "001").channel, "HN1");
}

TEST(ExportSettings, StationFileIsReadWithCommentsAndItsRefusalNamesLineAndKey) {
  TempDir dir;
  std::ofstream(dir.path() / StationFileName) << "* roof station\r\nNET=GE\n\nSTA=roof1\nSENSOR=broadband\n";
  ExportSettings s;
  ASSERT_EQ(ReadStationFile(dir.path(), s), "");
  EXPECT_EQ(s.network, "GE");
  EXPECT_EQ(s.station, "ROOF1");
  EXPECT_EQ(s.sensor, SensorKind::Broadband);
  // The command line's keys come after the file's.
  ExportSettings t;
  ASSERT_EQ(BuildExportSettings(dir.path(), {{"NET", "XY"}}, t), "");
  EXPECT_EQ(t.network, "XY");
  std::ofstream(dir.path() / StationFileName) << "NET=GE\nLOC=ABC\n";
  const std::string error = ReadStationFile(dir.path(), s);
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_NE(error.find("LOC"), std::string::npos) << error;
}

// --- The sample timer ---------------------------------------------------------------------------

constexpr std::int64_t Second = 1'000'000;
constexpr std::int64_t T0 = 1'750'000'000 * Second;  // a UTC second
constexpr std::int64_t PcNow = 1'760'000'000 * Second;

struct TimerRun {
  std::vector<TimedInstant> out;
  SampleTimer timer;
  explicit TimerRun(int rate, bool shiftCorrection = true)
      : timer(
            shiftCorrection, [] { return PcNow; }, [this](const TimedInstant& i) { out.push_back(i); }) {
    timer.Restart(rate);
  }
  // One second of the device: mark, (GPS, shift), rate - 1 blocks; block `bad` (if >= 0) is bad.
  void DeviceSecond(int rate, std::optional<std::int64_t> gpsSecond, std::optional<int> shiftUs, int bad = -1,
                    bool mark = true) {
    for (int i = 0; i < rate; ++i) {
      timer.DataBlock(mark && i == 0, i != bad, false, {i});
      if (i == 0 && gpsSecond) timer.GpsSecond(*gpsSecond, 7);
      if (i == 0 && shiftUs) timer.Shift(*shiftUs);
    }
  }
};

TEST(SampleTimer, MarkIsTheGpsSecondLessTheShiftAndBlocksFollowAtTheRate) {
  TimerRun r(4);
  r.DeviceSecond(4, T0, 900);
  r.DeviceSecond(4, T0 + Second, 902);  // a small drift: the same segment
  r.timer.Finish();
  ASSERT_EQ(r.out.size(), 8u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(r.out[i].timeUs, T0 - 900 + static_cast<std::int64_t>(i) * 250000);
  EXPECT_EQ(r.out[4].timeUs, T0 + Second - 902);
  for (const auto& o : r.out) {
    EXPECT_EQ(o.quality, 100);
    EXPECT_TRUE(o.clockLocked);
    EXPECT_FALSE(o.questionable);
  }
  EXPECT_FALSE(r.out[4].newSegment);
}

TEST(SampleTimer, WithoutShiftCorrectionTheMarkIsTheGpsSecond) {
  TimerRun r(4, false);
  r.DeviceSecond(4, T0, 900);
  r.timer.Finish();
  EXPECT_EQ(r.out.front().timeUs, T0);
}

TEST(SampleTimer, SamplesBeforeTheFirstGpsTimeAreCountedBackWithQuality90) {
  TimerRun r(4);
  r.timer.DataBlock(false, true, false, {1});  // the stream starts inside a second
  r.DeviceSecond(4, std::nullopt, std::nullopt);
  r.DeviceSecond(4, T0, 500);
  r.timer.Finish();
  ASSERT_EQ(r.out.size(), 9u);
  EXPECT_EQ(r.out[0].timeUs, T0 - 500 - 5 * 250000);
  EXPECT_EQ(r.out[0].quality, 90);
  EXPECT_FALSE(r.out[0].clockLocked);
  EXPECT_EQ(r.out[5].timeUs, T0 - 500);
  EXPECT_EQ(r.out[5].quality, 100);
}

TEST(SampleTimer, FaultsStartNewSegments) {
  TimerRun r(4);
  r.DeviceSecond(4, T0, 0);
  r.DeviceSecond(4, T0 + Second, 0, 2);   // block 2 bad: a gap
  r.DeviceSecond(4, T0 + 5 * Second, 0);  // the GPS time jumps
  r.timer.Break();                        // a header
  r.DeviceSecond(4, T0 + 6 * Second, 0);
  r.timer.Finish();
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < r.out.size(); ++i)
    if (r.out[i].newSegment) starts.push_back(i);
  EXPECT_EQ(starts, (std::vector<std::size_t>{6, 7, 11}));
  EXPECT_EQ(r.out[6].timeUs, T0 + Second + 3 * 250000);  // after the gap, at its own time
  EXPECT_EQ(r.out[7].timeUs, T0 + 5 * Second);
}

TEST(SampleTimer, SecondsWithoutGpsGoOnInWholeSecondsWithFallingQuality) {
  TimerRun r(1);
  r.DeviceSecond(1, T0, 100);
  for (int s = 1; s <= 130; ++s) r.DeviceSecond(1, std::nullopt, 100);
  r.timer.Finish();
  ASSERT_EQ(r.out.size(), 131u);
  EXPECT_EQ(r.out[0].quality, 100);
  EXPECT_EQ(r.out[1].quality, 90);  // shift, but no GPS block in that second
  EXPECT_EQ(r.out[59].quality, 90);
  EXPECT_TRUE(r.out[59].clockLocked);
  EXPECT_EQ(r.out[60].quality, 80);
  EXPECT_FALSE(r.out[60].clockLocked);
  EXPECT_EQ(r.out[130].quality, 70);
  EXPECT_EQ(r.out[130].timeUs, T0 + 130 * Second - 100);
  for (const auto& o : r.out) EXPECT_FALSE(o.newSegment);
}

TEST(SampleTimer, WithoutGpsFor60SecondsThePcClockTimesTheSamples) {
  TimerRun r(2);
  for (int s = 0; s < 61; ++s) r.DeviceSecond(2, std::nullopt, std::nullopt);
  r.timer.Finish();
  ASSERT_EQ(r.out.size(), 122u);
  EXPECT_EQ(r.out[120].timeUs, PcNow);  // the newest sample when the 60 s were over
  EXPECT_EQ(r.out[0].timeUs, PcNow - 60 * Second);
  for (const auto& o : r.out) {
    EXPECT_EQ(o.quality, 0);
    EXPECT_TRUE(o.questionable);
  }
}

// --- The stage on the stream loop ---------------------------------------------------------------

class CollectingSink final : public RecordSink {
 public:
  void TakeRecord(const MiniSeedRecord& r) override {
    records.emplace_back(r.bytes, r.bytes + r.length);
    starts.push_back(r.startTimeUs);
    ends.push_back(r.endTimeUs);
  }
  void AcquisitionEnded() override { ++ended; }
  std::vector<Bytes> records;
  std::vector<std::int64_t> starts, ends;
  int ended = 0;
};

// The stream through the loop in chunks of `chunk` bytes (0: whole) with `observer` watching, then STOP.
void RunObserved(const Bytes& stream, std::size_t chunk, StreamObserver& observer) {
  TempDir dir;
  AcquisitionState s;
  s.WorkDir = dir.path();
  NullCanvas canvas;
  ControlModel view(canvas);
  InitStart(s, view);
  LoadConfig(s);
  StreamLoop loop(s, view);
  loop.SetObserver(&observer);
  loop.Connect2Vorn();
  FeedInChunks(loop, stream, chunk);
  s.StopRequested = true;
  loop.Finish();
}

CollectingSink RunExport(const Bytes& stream, std::size_t chunk, const ExportSettings& settings) {
  CollectingSink sink;
  MiniSeedExport exporter(settings, [] { return PcNow; });
  exporter.AddSink(&sink);
  RunObserved(stream, chunk, exporter);
  return sink;
}

TEST(MiniSeedExport, EverySampleLeavesByTheStopWithinTheLatencyAtAnyChunking) {
  const Generated g = Generate(SmallConfig(2, 50, 40));
  const Bytes stream = g.preamble + g.bytes;
  ExportSettings settings;
  settings.latencySeconds = 3;
  const CollectingSink whole = RunExport(stream, 0, settings);
  EXPECT_EQ(whole.ended, 1);
  std::int64_t samples = 0;
  for (std::size_t i = 0; i < whole.records.size(); ++i) {
    MSRecord* msr = nullptr;
    ASSERT_EQ(msr_parse(reinterpret_cast<char*>(const_cast<std::uint8_t*>(whole.records[i].data())), 512,
                        &msr, 512, 1, 0),
              MS_NOERROR);
    samples += msr->numsamples;
    EXPECT_EQ(msr->starttime, whole.starts[i]);
    // No record waits for more than the latency limit in sample time.
    EXPECT_LT(whole.ends[i] - whole.starts[i], 3 * Second);
    msr_free(&msr);
  }
  // Two channels, every block but the last (no marker ends it).
  EXPECT_EQ(samples, 2 * (40 * 50 - 1));
  for (std::size_t chunk : {1u, 7u, 4096u}) {
    const CollectingSink split = RunExport(stream, chunk, settings);
    EXPECT_EQ(split.records, whole.records) << chunk;
  }
}

// The stage as the stream loop sees it, looking at the archive's day files after every call: the
// archive gathers the records of a block, and they must all be in the files before the loop goes on.
class ArchiveAfterEveryBlock final : public StreamObserver {
 public:
  explicit ArchiveAfterEveryBlock(const std::filesystem::path& dir)
      : dir_(dir), archive_(dir, [] {
          ExportSettings settings;
          settings.latencySeconds = 1;
          return settings;
        }()) {}
  void StreamStarted(const AcquisitionState& s) override {
    Check([&] { stage().StreamStarted(s); });
  }
  void DataBlock(const AcquisitionState& s, bool mark) override {
    Check([&] { stage().DataBlock(s, mark); });
  }
  void GpsBlock(const AcquisitionState& s) override {
    Check([&] { stage().GpsBlock(s); });
  }
  void ShiftBlock(const AcquisitionState& s) override {
    Check([&] { stage().ShiftBlock(s); });
  }
  void HeaderBlock(const AcquisitionState& s) override {
    Check([&] { stage().HeaderBlock(s); });
  }
  void StreamEnded() noexcept override {
    Check([&] { stage().StreamEnded(); });
  }

  std::int64_t checks = 0;
  std::int64_t behind = 0;  // calls after which records made were not all in the files

 private:
  MiniSeedExport& stage() { return archive_.Export(); }
  template <typename Call>
  void Check(Call call) {
    const std::int64_t before = stage().RecordCount();
    call();
    if (stage().RecordCount() == before) return;
    ++checks;
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_))
      if (entry.is_regular_file()) bytes += entry.file_size();
    if (bytes != static_cast<std::uintmax_t>(stage().RecordCount()) * 512) ++behind;
  }
  std::filesystem::path dir_;
  ArchiveExport archive_;
};

TEST(MiniSeedExport, TheArchiveHoldsEveryRecordOfABlockWhenTheLoopGoesOn) {
  const Generated g = Generate(SmallConfig(3, 100, 30));
  const Bytes stream = g.preamble + g.bytes;
  TempDir dir;
  ArchiveAfterEveryBlock observer(dir.path() / "archive");
  RunObserved(stream, 4096, observer);
  EXPECT_GT(observer.checks, 20);  // one-second latency: records all along, and at the end
  EXPECT_EQ(observer.behind, 0);
}

}  // namespace
}  // namespace velmont::testing
