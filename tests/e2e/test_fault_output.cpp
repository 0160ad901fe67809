// Faults around the run rather than the line: signals that used to end the monitor at once
// (SIGHUP, SIGPIPE), and an --events reader that stalls, is gone, or cannot take the lines. Each
// ends the run cleanly with the recording finished, and a stalled reader never stalls the
// acquisition.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "DeviceStream.h"
#include "E2eSupport.h"
#include "RecordingChecks.h"

namespace velmont::e2e {
namespace {

// A finished recording: renamed after its first GPS block, header in front, end marker last.
void ExpectFinishedRecording(const std::filesystem::path& dir, std::size_t atLeastBytes) {
  auto files = ReadDirectory(dir);
  ASSERT_FALSE(files.count("streamdat.bin")) << "the recording was not finished";
  files.erase("error.csv");
  files.erase("shift.csv");
  ASSERT_EQ(files.size(), 1u) << "no renamed recording";
  const Bytes& rec = files.begin()->second;
  ASSERT_GE(rec.size(), atLeastBytes);
  EXPECT_EQ(rec.front(), 0xF0);
  EXPECT_EQ(rec.back(), 0xEF);
}

// A FIFO the test writes the device's stream into and keeps open: the replay goes on until the
// test closes it, as a line that stays up.
class HeldFifo {
 public:
  explicit HeldFifo(const std::filesystem::path& path) : path_(path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // read-write: the open does not wait
  }
  ~HeldFifo() { Close(); }
  void Write(const Bytes& bytes, std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to;) {
      const ssize_t n = ::write(fd_, bytes.data() + at, to - at);
      if (n > 0) at += static_cast<std::size_t>(n);
    }
  }
  void Close() {
    if (fd_ != -1) ::close(fd_);
    fd_ = -1;
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// Where second `second` of BuildDeviceStream begins (its 0x9F data block).
std::size_t OffsetOfSecond(const DeviceStream& d, int second) {
  std::size_t at = d.bodyOffset;
  for (int marks = 0; at < d.bytes.size(); ++at)
    if (d.bytes[at] == 0x9F && marks++ == second) break;
  return at;
}

// A pipe whose reader has taken nothing yet and whose buffer is full: the write end, blocking as an
// ordinary standard output is, in out[1].
bool FullPipe(int out[2]) {
  if (::pipe2(out, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  const char fill[4096] = {};
  while (::write(out[1], fill, sizeof fill) > 0) {
  }
  ::fcntl(out[1], F_SETFL, 0);
  return true;
}

// A hang-up of the terminal (SIGHUP) is a STOP: the whole recording is finished, exit 0.
TEST(FaultOutput, SighupActsAsStop) {
  const DeviceStream d = BuildDeviceStream(10);
  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);
  HeldFifo fifo(tmp.Path() / "line");
  Child monitor(HeadlessArgs(fifo.Path().string(), run), tmp.Path());
  fifo.Write(d.bytes, 0, d.bytes.size());
  ASSERT_TRUE(monitor.WaitForOutput("\"13:45:19\"")) << monitor.Stderr();
  monitor.Signal(SIGHUP);
  EXPECT_EQ(monitor.Wait(), 0) << monitor.Stderr();
  EXPECT_EQ(monitor.Stderr(), "");
  ExpectRecordingOf(d, ReadDirectory(run));
}

// `velmont --headless ... --events | ...`: the reader goes away once the GPS time is shown. The next
// event write fails with EPIPE (not a silent death by SIGPIPE): one line on stderr, exit 1, and the
// recording finished with every byte received.
TEST(FaultOutput, EventReaderThatGoesAwayEndsTheRunWithTheRecordingFinished) {
  const DeviceStream d = BuildDeviceStream(10);
  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);
  HeldFifo fifo(tmp.Path() / "line");
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  Child monitor(HeadlessArgs(fifo.Path().string(), run), tmp.Path(), StdoutTo{out[1], {}, false});
  ::close(out[1]);
  const std::size_t half = OffsetOfSecond(d, 5);
  fifo.Write(d.bytes, 0, half);
  // By the first GPS time the recording knows its start block, so the finished recording has its
  // final name. (After the very first line the run would end at START, before any byte was read.)
  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line.find("\"GPSLabel\", \"text\": \"") != std::string::npos &&
        line.find("\"text\": \"\"") == std::string::npos)
      break;  // a GPS time, not the label emptied at START
    line.clear();
  }
  ::close(out[0]);
  fifo.Write(d.bytes, half, d.bytes.size());

  EXPECT_EQ(monitor.Wait(), 1) << monitor.Stderr();
  const auto errors = Lines(monitor.Stderr());
  ASSERT_EQ(errors.size(), 1u) << monitor.Stderr();
  EXPECT_EQ(errors[0], "velmont: standard output: write failed: Broken pipe");
  ExpectFinishedRecording(run, half - d.bodyOffset);
}

// Event lines that cannot be written (a full disk, a standard output that is not open) are a
// failure of the run, never a silent success. The first line (START's) fails, before the device
// was seen: the run ends there, and no unfinished recording is left.
TEST(FaultOutput, EventOutputToAFullDiskFails) {
  const DeviceStream d = BuildDeviceStream(10);
  const ReplayDirs dirs(d.bytes);
  Child monitor(HeadlessArgs(dirs.stream.string(), dirs.run), dirs.tmp.Path(),
                StdoutTo{-1, "/dev/full", false});
  EXPECT_EQ(monitor.Wait(), 1) << monitor.Stderr();
  const auto errors = Lines(monitor.Stderr());
  ASSERT_EQ(errors.size(), 1u) << monitor.Stderr();
  EXPECT_EQ(errors[0], "velmont: standard output: write failed: No space left on device");
  for (const auto& [name, bytes] : ReadDirectory(dirs.run)) {
    if (name != "streamdat.bin") continue;
    EXPECT_TRUE(bytes.empty()) << "a recording was started and left unfinished";
  }
}

TEST(FaultOutput, EventOutputToAClosedStandardOutputFails) {
  const DeviceStream d = BuildDeviceStream(10);
  const ReplayDirs dirs(d.bytes);
  Child monitor(HeadlessArgs(dirs.stream.string(), dirs.run), dirs.tmp.Path(), StdoutTo{-1, {}, true});
  EXPECT_EQ(monitor.Wait(), 1) << monitor.Stderr();
  EXPECT_EQ(monitor.Stderr(), "velmont: standard output is closed: the --events lines cannot be written\n");
  EXPECT_TRUE(ReadDirectory(dirs.run).empty()) << "nothing is started";
}

// A run directory and a simulated logger streaming 30 s in real time to a pseudo-terminal.
std::filesystem::path MadeDirectory(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  return dir;
}
struct LoggerOnPty {
  TempDir tmp;
  std::filesystem::path run = MadeDirectory(tmp.Path() / "run");
  Child sim{{VELMONT_SIM_EXE, "--pty", "--seconds", "30", "--seed", "3", "--start", "2026-06-24 13:45:00"},
            MadeDirectory(tmp.Path() / "sim")};
};

// An --events reader that takes nothing (its pipe full from the start) while the simulated logger
// streams in real time: the acquisition goes on, SIGINT finishes the recording at once with
// everything received, and the lines reach the reader when it reads again.
TEST(FaultOutput, StalledEventReaderNeverStallsTheAcquisition) {
  LoggerOnPty logger;
  const auto& tmp = logger.tmp;
  const auto& run = logger.run;
  auto& sim = logger.sim;
  ASSERT_TRUE(sim.WaitForOutput("/dev/")) << sim.Stderr();
  const std::string port = Lines(sim.Stdout()).front();

  int out[2];
  ASSERT_TRUE(FullPipe(out));
  Child monitor(HeadlessArgs(port, run), tmp.Path(), StdoutTo{out[1], {}, false});
  ::close(out[1]);

  std::this_thread::sleep_for(std::chrono::seconds(6));
  monitor.Signal(SIGINT);
  // The recording is finished (renamed) at once, while the reader still takes nothing.
  bool renamed = false;
  for (int i = 0; i < 300 && !renamed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto files = ReadDirectory(run);
    renamed = !files.count("streamdat.bin") && files.size() == 3;  // the lists and the renamed recording
  }
  EXPECT_TRUE(renamed) << "SIGINT was not acted on within 3 s";

  std::thread reader([fd = out[0]] {
    char buffer[65536];
    ::fcntl(fd, F_SETFL, 0);
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
  });
  EXPECT_EQ(monitor.Wait(), 0) << monitor.Stderr();
  reader.join();
  ::close(out[0]);
  // At least four of the six seconds reached the recording (about 1.4 kB each).
  ExpectFinishedRecording(run, 4 * 1300);
}

// The same stalled reader that never reads again: the event lines still waiting at STOP get 10 s
// without progress, then the monitor gives them up, says so and exits, the recording finished.
TEST(FaultOutput, EventReaderStalledAtStopIsGivenUpAfterTenSeconds) {
  LoggerOnPty logger;
  const auto& tmp = logger.tmp;
  const auto& run = logger.run;
  auto& sim = logger.sim;
  ASSERT_TRUE(sim.WaitForOutput("/dev/")) << sim.Stderr();
  int out[2];
  ASSERT_TRUE(FullPipe(out));
  Child monitor(HeadlessArgs(Lines(sim.Stdout()).front(), run), tmp.Path(), StdoutTo{out[1], {}, false});
  ::close(out[1]);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  monitor.Signal(SIGINT);
  const auto stopped = std::chrono::steady_clock::now();
  const int status = monitor.Wait(30000);
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped)
          .count();
  ::close(out[0]);
  std::printf("exited %lld ms after SIGINT\n", static_cast<long long>(waited));
  ASSERT_NE(status, -1) << "still running 30 s after SIGINT";
  EXPECT_EQ(status, 1);
  EXPECT_GE(waited, 9500) << "the reader was not given its 10 s";
  EXPECT_NE(monitor.Stderr().find("velmont: standard output: the --events reader took nothing for 10000 ms"),
            std::string::npos)
      << monitor.Stderr();
  ExpectFinishedRecording(run, 2 * 1300);
}

}  // namespace
}  // namespace velmont::e2e
