// Faults of the serial line: the cable pulled in the middle of a block, and a 2 MB burst of garbage
// in the middle of the stream. Each run ends idle with one clear outcome, and every byte received
// is in a finished recording: the same files as the engine fed the same bytes at once.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "DeviceStream.h"
#include "E2eSupport.h"
#include "PanelCaptions.h"
#include "Pty.h"
#include "RecordingChecks.h"

namespace velmont::e2e {
namespace {

const std::string kIdleText = R"({"control": "StartPanel", "text": ")" + std::string(StartCaption) + R"("})";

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
// every byte it received, goes idle and fails with one line that says so. With a header block
// just before the cut, the hang-up comes during the pause after the header: the bytes waiting
// out the pause are taken all the same.
class FaultCablePulled : public ::testing::TestWithParam<std::string> {};

TEST_P(FaultCablePulled, FinishesTheRecordingWithEveryByteReceived) {
  TempDir tmp;
  const auto run = tmp.Path() / "run", ref = tmp.Path() / "ref", simDir = tmp.Path() / "sim";
  for (const auto& d : {run, ref, simDir}) std::filesystem::create_directories(d);
  const std::vector<std::string> simArgs = {
      "--channels", "4",
      "--rate",     "1000",
      "--seed",     "5",
      "--start",    "2026-06-24 13:45:00",
      "--faults",   GetParam() == "MidBlock" ? "end@3" : "header@3,end@3"};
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
  if (GetParam() == "MidBlock") ExpectRecordingHoldsStream(sent, TheRecording(files));
  RunEngineOnStream(sent.bytes, ref);
  EXPECT_EQ(files, ReadDirectory(ref)) << "the lists or the recording differ from the engine's";
}

INSTANTIATE_TEST_SUITE_P(Where, FaultCablePulled, ::testing::Values("MidBlock", "DuringHeaderPause"),
                         [](const auto& param) { return param.param; });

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

// Random bytes at line rate, every value (header markers start header blocks and their pauses),
// then the device's valid stream, over a real pty.
Bytes RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
  return bytes;
}

// Where the first GPS block after `from` begins.
std::size_t FirstGpsBlock(const Bytes& bytes, std::size_t from) {
  while (from < bytes.size() && bytes[from] != 0xA0) ++from;
  return from;
}

// 2 s of garbage then a valid stream: the pauses after the random header blocks never put the
// monitor behind the line, so the first valid GPS time is on display within 2 s of its arrival.
TEST(FaultGarbageOnTheLine, TheDisplayIsLiveAgainWithinTwoSeconds) {
  const DeviceStream valid = BuildDeviceStream(6);
  Bytes line = RandomBytes(2 * kLineBytesPerSecond, 20261217);
  const std::size_t validStart = line.size();
  line.insert(line.end(), valid.bytes.begin(), valid.bytes.end());
  const std::size_t gpsAt = FirstGpsBlock(line, validStart + valid.bodyOffset);

  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);
  Pty pty;
  Child monitor(HeadlessArgs(pty.SlaveName(), run), tmp.Path());
  ASSERT_TRUE(monitor.WaitForOutput("waiting for VORN")) << monitor.Stderr();
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> stop{false};
  std::thread device([&] { pty.WritePaced(line, stop); });
  // The GPS block is on the line once the tick that carries its last byte has been written.
  const auto gpsSent =
      start + std::chrono::milliseconds(10 * ((gpsAt + 77) / (kLineBytesPerSecond / 100) + 1));
  const bool shown = monitor.WaitForOutput(R"({"control": "GPSLabel", "text": "13:45:10"})", 30000);
  const auto seen = std::chrono::steady_clock::now();
  stop = !shown;
  device.join();
  ASSERT_TRUE(shown) << monitor.Stderr();
  const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(seen - gpsSent).count();
  EXPECT_LT(late, 2000) << "the first valid GPS time was shown " << late << " ms after it arrived";
  monitor.Signal(SIGINT);
  EXPECT_EQ(monitor.Wait(), 0) << monitor.Stderr();
}

// The device's stream arrives far faster than any line carries it, all during the pause after its
// header block: the input queue takes 1 MiB and loses what does not fit, as a port's queue does.
// The loss is counted, shown in red while it happens and reported at the end; every byte the queue
// kept is in the recording.
TEST(FaultInputQueue, AnOverflowIsCountedShownAndReported) {
  const DeviceStream d = BuildDeviceStream(100, 4000, false);  // 5.2 MB
  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);
  Pty pty;
  Child monitor(HeadlessArgs(pty.SlaveName(), run), tmp.Path());
  ASSERT_TRUE(monitor.WaitForOutput("waiting for VORN")) << monitor.Stderr();
  const auto start = std::chrono::steady_clock::now();
  pty.WriteAtOnce(d.bytes);
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(monitor.WaitForOutput(R"({"control": "StatusBar", "text": " Input queue full: )", 10000))
      << "the stream took " << took << " ms to reach the monitor";
  EXPECT_TRUE(monitor.WaitForOutput(R"({"control": "StatusBar", "colour": "#FF0000"})", 1000));
  // STOP drops what still waits in the queue (the stop request is seen at the loop's next wait):
  // it comes once the pause is over and the queue is worked off.
  while (pty.Unread() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  monitor.Signal(SIGINT);
  EXPECT_EQ(monitor.Wait(), 0) << monitor.Stderr();

  unsigned long long lost = 0;
  const std::string err = monitor.Stderr();
  const std::size_t line = err.rfind('\n', err.find(" received bytes lost: the input queue was full"));
  ASSERT_EQ(
      std::sscanf(err.c_str() + (line == std::string::npos ? 0 : line + 1), "velmont: %llu received", &lost),
      1)
      << err;
  const Bytes rec = TheRecording(ReadDirectory(run));
  const std::size_t body = d.bytes.size() - d.bodyOffset;
  std::printf("%llu of %zu bytes lost (the stream took %lld ms to reach the monitor)\n", lost, body,
              static_cast<long long>(took));
  ASSERT_GT(rec.size(), 1 + d.headerText.size() + 57);
  EXPECT_EQ(rec.size() - (1 + d.headerText.size() + 57) + lost, body)
      << "each byte after the header is either recorded or counted as lost";
}

// Resident memory of a process in kB, from /proc.
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Garbage at line rate for VELMONT_GARBAGE_SOAK_SECONDS (CTest: the soak label runs it for 60 s):
// after a warm-up the monitor's memory stays flat; the input queue is bounded and the pauses do
// not add up.
TEST(FaultGarbageOnTheLine, MemoryStaysFlat) {
  const char* secondsText = std::getenv("VELMONT_GARBAGE_SOAK_SECONDS");
  if (secondsText == nullptr) GTEST_SKIP() << "a soak: VELMONT_GARBAGE_SOAK_SECONDS sets its length";
  const int seconds = std::max(20, std::atoi(secondsText));
  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);
  Pty pty;
  Child monitor(HeadlessArgs(pty.SlaveName(), run), tmp.Path(), StdoutTo{-1, "/dev/null", false});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Bytes line = RandomBytes(static_cast<std::size_t>(seconds) * kLineBytesPerSecond, 7);
  const std::atomic<bool> never{false};
  std::thread device([&] { pty.WritePaced(line, never); });
  long warm = 0, peak = 0;
  for (int s = 1; s <= seconds; ++s) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long rss = ResidentKb(monitor.Pid());
    if (s == 10) warm = rss;
    if (s > 10) peak = std::max(peak, rss);
  }
  device.join();
  std::printf("resident memory: %ld kB after 10 s, at most %ld kB up to %d s\n", warm, peak, seconds);
  EXPECT_LE(peak - warm, 4096) << "memory grew under garbage";
  monitor.Signal(SIGINT);
  EXPECT_EQ(monitor.Wait(), 0) << monitor.Stderr();
}

// SIGKILL (or a power cut) after the first screen: every complete block received up to a second
// before the kill is already in the file, byte for byte where the finished recording would have
// it. The stream reaches the pty at line rate; the kill falls in the middle of the second screen,
// far from the screen-end flushes that were all there was before.
TEST(FaultKilled, TheFileHoldsEveryBlockReceivedUpToASecondBefore) {
  const DeviceStream d = BuildDeviceStream(30, 1000);
  const std::size_t bytesPerSecond = (d.bytes.size() - d.bodyOffset) / 30;
  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);
  Pty pty;
  Child monitor(HeadlessArgs(pty.SlaveName(), run), tmp.Path());
  ASSERT_TRUE(monitor.WaitForOutput("waiting for VORN")) << monitor.Stderr();
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> stop{false};
  std::thread device([&] { pty.WritePaced(d.bytes, stop); });
  // Stream second 13 of 30: the second screen's flush (its eighth second) is still to come.
  const std::size_t killAtByte = d.bodyOffset + 13 * bytesPerSecond;
  std::this_thread::sleep_until(start + std::chrono::milliseconds(killAtByte * 1000 / kLineBytesPerSecond));
  const auto killedAt = std::chrono::steady_clock::now();
  monitor.Signal(SIGKILL);
  monitor.Wait();
  stop = true;  // nobody reads the line any more
  device.join();

  const Bytes file = ReadDirectory(run).at("streamdat.bin");
  Bytes expected{0xF0};
  expected.insert(expected.end(), d.headerText.begin(), d.headerText.end());
  expected.insert(expected.end(), d.bytes.begin() + static_cast<long>(d.bodyOffset), d.bytes.end());
  ASSERT_LE(file.size(), expected.size());
  EXPECT_TRUE(std::equal(file.begin(), file.end(), expected.begin()))
      << "the file is not the recording's beginning";
  const auto tick = static_cast<std::size_t>(kLineBytesPerSecond / 100);
  const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(killedAt - start).count();
  const std::size_t receivedSecondBefore =
      std::min(d.bytes.size(), static_cast<std::size_t>((sinceStart - 1000) / 10 + 1) * tick);
  constexpr std::size_t kLongestBlock = 77;  // a GPS block: the one in progress is not complete
  EXPECT_GE(file.size() + d.bodyOffset, 1 + d.headerText.size() + receivedSecondBefore - kLongestBlock)
      << "the file holds " << file.size() << " bytes; " << receivedSecondBefore
      << " bytes of the line had been received a second before the kill";
}

}  // namespace
}  // namespace velmont::e2e