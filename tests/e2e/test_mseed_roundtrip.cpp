// miniSEED out, end to end: the simulated logger's stream replayed through
// `velmont --headless --mseed DIR`, the archive read back by libmseed, seisplotjs and mseed2sac,
// and every sample compared with what the simulator sent and the UTC time it meant.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "E2eSupport.h"
#include "MseedReaders.h"
#include "SimOptions.h"
#include "StreamGenerator.h"

namespace velmont::e2e {
namespace {

struct Expected {
  std::int64_t timeUs;
  std::int32_t value;
  bool beforeFirstGps;
};

struct SimRun {
  Bytes stream;
  int channels = 0;
  int rate = 0;
  std::vector<std::vector<Expected>> perChannel;  // every sample sent intact, channel 0..
  std::int64_t seconds = 0;
};

SimRun Simulate(const std::vector<std::string>& simArgs) {
  sim::SimCommand command;
  std::vector<std::string> args = simArgs;
  args.insert(args.end(), {"--out", "-"});
  const std::string error = sim::ParseSimCommand(args, command);
  EXPECT_EQ(error, "");
  sim::StreamGenerator gen(command.config);
  SimRun run;
  run.channels = command.config.channels;
  run.rate = command.config.sampleRate;
  run.perChannel.resize(static_cast<std::size_t>(run.channels));
  gen.Preamble(run.stream);
  sim::SecondTruth truth;
  bool gpsSeen = false;
  while (gen.AppendSecond(run.stream, &truth)) {
    gpsSeen = gpsSeen || !truth.gpsText.empty();
    for (std::size_t i = 0; i < truth.instants.size(); ++i) {
      const auto& instant = truth.instants[i];
      if (instant.fate != sim::BlockFate::Intact) continue;
      const std::int64_t t = sim::InstantUtcMicros(truth, static_cast<int>(i), run.rate);
      for (int c = 0; c < run.channels; ++c)
        run.perChannel[static_cast<std::size_t>(c)].push_back(
            {t, instant.values[static_cast<std::size_t>(c)], !gpsSeen});
    }
    ++run.seconds;
  }
  return run;
}

struct RunResult {
  int status = -1;
  std::string err;
};

RunResult Convert(const std::filesystem::path& input, const std::filesystem::path& archive,
                  const std::filesystem::path& workDir, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {VELMONT_EXE, "--headless",     "--port", input.string(),
                                   "--mseed",   archive.string(), "--dir",  workDir.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  Child child(args, workDir);
  RunResult r;
  r.status = child.Wait(120000);
  r.err = child.Stderr();
  return r;
}

std::string StreamKey(int channel, int rate) {
  const char band = rate >= 1000 ? 'G' : rate >= 250 ? 'D' : rate >= 80 ? 'E' : 'S';
  const char orientation = "ZNE"[(channel - 1) % 3];
  return std::string("XX.001.") + (channel > 3 ? "10" : "00") + "." + band + "H" + orientation;
}

// Every sample sent intact is read back once with its value at its time (within toleranceUs), and
// nothing else is read back. The stream's very last block is never ended by a marker, so it may be
// missing. Returns the problems found, at most a few.
std::vector<std::string> CompareWithTruth(const SimRun& run, const ReadArchive& archive,
                                          std::int64_t toleranceUs, const std::string& reader) {
  std::vector<std::string> problems;
  for (int c = 1; c <= run.channels; ++c) {
    const std::string key = StreamKey(c, run.rate);
    const auto found = archive.find(key);
    if (found == archive.end()) {
      problems.push_back(reader + ": no stream " + key);
      continue;
    }
    const auto& got = found->second;
    const auto& want = run.perChannel[static_cast<std::size_t>(c - 1)];
    std::size_t g = 0;
    for (std::size_t w = 0; w < want.size() && problems.size() < 5; ++w) {
      if (g >= got.size()) {
        if (w + 1 < want.size())
          problems.push_back(reader + " " + key + ": samples end early at " + std::to_string(w));
        break;
      }
      const std::int64_t dt = got[g].timeUs - want[w].timeUs;
      if (std::llabs(dt) > toleranceUs || got[g].value != want[w].value) {
        problems.push_back(reader + " " + key + " sample " + std::to_string(w) + ": time off by " +
                           std::to_string(dt) + " us, value " + std::to_string(got[g].value) + " for " +
                           std::to_string(want[w].value));
      }
      ++g;
    }
    if (got.size() > want.size()) problems.push_back(reader + " " + key + ": more samples than were sent");
  }
  return problems;
}

struct Case {
  const char* name;
  std::vector<std::string> simArgs;
  // A record starts at its first sample's time and its samples follow at 1 / rate: with a shift
  // that drifts, the later samples of a record are off by the drift since its start.
  std::int64_t toleranceUs = 1;
};

class MseedRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(MseedRoundTrip, EverySampleComesBackWithItsValueAndGpsTime) {
  const Case& c = GetParam();
  const SimRun run = Simulate(c.simArgs);
  TempDir tmp;
  WriteFile(tmp.Path() / "stream.bin", run.stream);
  const auto archive = tmp.Path() / "archive";
  const RunResult r = Convert(tmp.Path() / "stream.bin", archive, tmp.Path());
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<std::string> problems;
  const ReadArchive lib = ReadWithLibmseed(archive, problems);
  for (const auto& p : CompareWithTruth(run, lib, c.toleranceUs, "libmseed")) problems.push_back(p);
  // The timing quality and flags each sample's record carries.
  for (const auto& [key, samples] : lib) {
    for (const auto& s : samples) {
      if (s.quality < 90 || s.dqFlags != 0) {
        problems.push_back("libmseed " + key + ": quality " + std::to_string(s.quality) + " flags " +
                           std::to_string(s.dqFlags));
        break;
      }
    }
  }
  const ReadArchive spj = ReadWithSeisplotjs(archive, false, problems);
  for (const auto& p : CompareWithTruth(run, spj, c.toleranceUs, "seisplotjs")) problems.push_back(p);
  const ReadArchive spjMs = ReadWithSeisplotjs(archive, true, problems);
  for (const auto& p : CompareWithTruth(run, spjMs, 1000, "seisplotjs (ms)")) problems.push_back(p);
  const ReadArchive sac = ReadWithMseed2sac(archive, tmp.Path() / "sac", problems);
  for (const auto& p : CompareWithTruth(run, sac, c.toleranceUs, "mseed2sac")) problems.push_back(p);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// 2026-06-24 12:00:00 GPS; the time shift steady, so each second's shift is the one the samples
// before the first GPS block are counted back with.
std::vector<std::string> Sim(std::vector<std::string> more) {
  std::vector<std::string> args = {"--start", "2026-06-24 12:00:00", "--shift-steady"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// With no GPS time at all, every sample still comes back, timed from the PC clock and flagged so:
// the first 60 s wait for a GPS time that never comes, then the newest sample is "now".
TEST(MseedNoGps, SamplesAreTimedFromThePcClockWithQualityZeroAndTheQuestionableFlag) {
  const SimRun run =
      Simulate(Sim({"--seconds", "70", "--rate", "25", "--channels", "1", "--gps-after", "1000"}));
  TempDir tmp;
  WriteFile(tmp.Path() / "stream.bin", run.stream);
  const auto archive = tmp.Path() / "archive";
  const auto before = std::chrono::system_clock::now();
  const RunResult r = Convert(tmp.Path() / "stream.bin", archive, tmp.Path());
  const auto after = std::chrono::system_clock::now();
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> problems;
  const ReadArchive lib = ReadWithLibmseed(archive, problems);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  ASSERT_EQ(lib.size(), 1u);
  const auto& got = lib.begin()->second;
  const auto& want = run.perChannel[0];
  ASSERT_GE(got.size() + 1, want.size());
  ASSERT_LE(got.size(), want.size());
  const auto us = [](auto t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  };
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].value, want[i].value) << i;
    ASSERT_EQ(got[i].quality, 0) << i;
    ASSERT_EQ(got[i].dqFlags & 0x80, 0x80) << i;  // time tag questionable
    ASSERT_EQ(got[i].ioFlags & 0x20, 0) << i;     // clock not locked
    if (i > 0) {
      ASSERT_EQ(got[i].timeUs - got[i - 1].timeUs, 40000) << i;
    }
  }
  // The PC clock timed the 60th second's sample as it arrived: the run lies within the stream's span.
  EXPECT_LE(got.front().timeUs, us(after));
  EXPECT_GE(got.back().timeUs, us(before) - 2'000'000);
  EXPECT_LE(got.back().timeUs, us(after) + 71'000'000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MseedRoundTrip,
    ::testing::Values(Case{"OneChannel25", Sim({"--channels", "1", "--rate", "25", "--seconds", "30"})},
                      Case{"ThreeChannels100", Sim({"--channels", "3", "--rate", "100", "--seconds", "20"})},
                      Case{"SixChannels4000",
                           Sim({"--channels", "6", "--rate", "4000", "--seconds", "5", "--baud", "2000000"})},
                      // 23:59:50 UTC: the day and the year change; no record spans midnight.
                      Case{"AcrossUtcMidnight",
                           {"--start", "2027-01-01 00:00:08", "--shift-steady", "--seconds", "20"}},
                      Case{"GpsTimeJumps", Sim({"--seconds", "15", "--faults", "jump@8"})},
                      Case{"BlockErrors", Sim({"--seconds", "15", "--faults", "short@4,long@9"})},
                      Case{"MissingSecondMark", Sim({"--seconds", "15", "--faults", "nomark@6"})},
                      Case{"HeaderMidStream", Sim({"--seconds", "15", "--faults", "header@7"})},
                      Case{"StartsBeforeTheFirstGpsBlock", Sim({"--seconds", "15", "--gps-after", "5"})},
                      // The shift drifts by a quarter tick a second and jitters by one tick (2.44 us).
                      Case{"DriftingShift", {"--start", "2026-06-24 12:00:00", "--seconds", "10"}, 10}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velmont::e2e
