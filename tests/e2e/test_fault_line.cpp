// Faults of the serial line: the cable pulled in the middle of a block, and a 2 MB burst of garbage
// in the middle of the stream. Each run ends idle with one clear outcome, and every byte received
// is in a finished recording: the same files as the engine fed the same bytes at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "DeviceStream.h"
#include "E2eSupport.h"
#include "RecordingChecks.h"

namespace velmont::e2e {
namespace {

constexpr const char* kIdleText = R"({"control": "StartPanel", "text": "START"})";

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The only recording a run left (renamed after its first GPS block and the device number).
Bytes TheRecording(const std::map<std::string, Bytes>& files) {
  for (const auto& [name, bytes] : files)
    if (name != "error.csv" && name != "shift.csv") return bytes;
  return {};
}

// velmont-sim writes the stream it would send with these options to `file`.
Bytes GenerateStream(const std::vector<std::string>& simArgs, const std::filesystem::path& dir) {
  const auto file = dir / "generated.bin";
  std::vector<std::string> args = {VELMONT_SIM_EXE, "--out", file.string()};
  args.insert(args.end(), simArgs.begin(), simArgs.end());
  Child sim(args, dir);
  EXPECT_EQ(sim.Wait(), 0) << sim.Stderr();
  const std::string text = ReadText(file);
  return Bytes(text.begin(), text.end());
}

// The simulated logger's cable is pulled in the middle of a data block at second 3 (4 channels at
// 1000 samples/s through a real pty): the line hangs up, the monitor finishes the recording with
// every byte it received, goes idle and fails with one line that says so.
TEST(FaultLine, CablePulledMidBlockFinishesTheRecordingWithEveryByteReceived) {
  TempDir tmp;
  const auto run = tmp.Path() / "run", ref = tmp.Path() / "ref", simDir = tmp.Path() / "sim";
  for (const auto& d : {run, ref, simDir}) std::filesystem::create_directories(d);
  const std::vector<std::string> simArgs = {"--channels", "4",    "--rate",  "1000",
                                            "--seed",     "5",    "--start", "2026-06-24 13:45:00",
                                            "--faults",   "end@3"};
  const DeviceStream sent = SplitAtHeader(GenerateStream(simArgs, tmp.Path()));
  ASSERT_GT(sent.bytes.size(), 3u * 17000u);

  std::vector<std::string> ptyArgs = {VELMONT_SIM_EXE, "--pty"};
  ptyArgs.insert(ptyArgs.end(), simArgs.begin(), simArgs.end());
  Child sim(ptyArgs, simDir);
  ASSERT_TRUE(sim.WaitForOutput("/dev/")) << sim.Stderr();
  const std::string port = Lines(sim.Stdout()).front();
  Child monitor(HeadlessArgs(port, run), tmp.Path());

  EXPECT_EQ(monitor.Wait(), 1) << monitor.Stderr();
  EXPECT_EQ(sim.Wait(), 0) << sim.Stderr();
  const auto errors = Lines(monitor.Stderr());
  ASSERT_EQ(errors.size(), 1u) << monitor.Stderr();
  EXPECT_NE(errors[0].find(port + ": the device hung up the line"), std::string::npos) << errors[0];
  const auto events = Lines(monitor.Stdout());
  EXPECT_TRUE(Contains(events, kIdleText));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], R"({"control": "StatusBar", "colour": "#FF0000"})");

  const auto files = ReadDirectory(run);
  ExpectRecordingHoldsStream(sent, TheRecording(files));
  RunEngineOnStream(sent.bytes, ref);
  EXPECT_EQ(files, ReadDirectory(ref)) << "the lists or the recording differ from the engine's";
}

// 2 MB of garbage put in front of a plain data block at second 5 of the test stream.
enum class Garbage {
  Skipped,     // payload bytes and markers no block begins with: stray bytes the framing skips
  EveryValue,  // every byte value: block, GPS, header and boot markers at random
};

Bytes GarbageBurst(Garbage kind) {
  std::mt19937 random(20261217);
  std::uniform_int_distribution<int> byte(0, 255);
  const std::vector<std::uint8_t> dispatched = {0x80, 0x9F, 0xA0, 0xB0, 0xF0, 0xF8};
  Bytes burst;
  burst.reserve(2 << 20);
  while (burst.size() < (2u << 20)) {
    const auto b = static_cast<std::uint8_t>(byte(random));
    if (kind == Garbage::Skipped && std::find(dispatched.begin(), dispatched.end(), b) != dispatched.end())
      continue;
    burst.push_back(b);
  }
  burst[0] = 0x55;  // a payload byte first: the block in front of the burst runs long
  return burst;
}

class FaultGarbageBurst : public ::testing::TestWithParam<Garbage> {};

TEST_P(FaultGarbageBurst, TheMonitorGoesOnAndRecordsEveryByteTheRulesKeep) {
  DeviceStream d = BuildDeviceStream(10);
  // In front of the second plain data block of second 5: the garbage follows a complete data
  // block (the first plain block follows the time-shift block).
  std::size_t at = d.bodyOffset;
  for (int marks = 0, plain = 0; at < d.bytes.size(); ++at) {
    if (d.bytes[at] == 0x9F) ++marks;
    if (marks == 6 && d.bytes[at] == 0x80 && ++plain == 2) break;
  }
  const Bytes burst = GarbageBurst(GetParam());
  d.bytes.insert(d.bytes.begin() + static_cast<long>(at), burst.begin(), burst.end());

  const ReplayDirs dirs(d.bytes);
  const TempDir& tmp = dirs.tmp;
  const auto &run = dirs.run, &ref = dirs.ref, &streamFile = dirs.stream;
  Child monitor(HeadlessArgs(streamFile.string(), run), tmp.Path());
  ASSERT_EQ(monitor.Wait(60000), 0) << monitor.Stderr();
  EXPECT_EQ(monitor.Stderr(), "");
  const auto events = Lines(monitor.Stdout());
  EXPECT_TRUE(Contains(events, kIdleText));

  const auto files = ReadDirectory(run);
  const std::vector<std::string> engineEvents = RunEngineOnStream(d.bytes, ref);
  EXPECT_EQ(files, ReadDirectory(ref)) << "the files differ from the engine's on the same bytes";
  EXPECT_EQ(events, engineEvents);

  if (GetParam() == Garbage::Skipped) {
    // The framing skips the burst as stray bytes and records it: the recording holds the whole
    // stream. Two block errors: the short block of second 1, and the block the burst lengthened.
    ExpectRecordingOf(d, files);
    int blockErrorLines = 0;
    for (const std::string& line :
         Lines(std::string(files.at("error.csv").begin(), files.at("error.csv").end())))
      blockErrorLines += line.find(" Bytes") != std::string::npos;
    EXPECT_EQ(blockErrorLines, 2);
    EXPECT_TRUE(Contains(events, R"({"control": "BlockErrorLabel", "text": "2"})"));
    EXPECT_FALSE(Contains(events, R"({"control": "BlockErrorLabel", "text": "3"})"));
  } else {
    // Random header blocks re-initialise the acquisition and set channel counts out of range:
    // the monitor limits them and says so, and the recording is finished all the same.
    const Bytes rec = TheRecording(files);
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(rec.front(), 0xF0);
    EXPECT_EQ(rec.back(), 0xEF);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultGarbageBurst, ::testing::Values(Garbage::Skipped, Garbage::EveryValue),
                         [](const auto& param) {
                           return param.param == Garbage::Skipped ? "StrayBytes" : "EveryByteValue";
                         });

}  // namespace
}  // namespace velmont::e2e
