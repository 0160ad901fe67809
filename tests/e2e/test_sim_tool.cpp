// velmont-sim as a program: its options, --out, and --pty through a real pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Declared here so posix_spawn can hand the child the test's own environment.
extern char** environ;

namespace {

using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;

// velmont-sim with `args`, its stdout and stderr on pipes.
struct SimProcess {
  // Stays -1 when spawning failed and is reset to -1 once Wait has reaped the child, so the
  // destructor only kills a process that may still run.
  pid_t pid = -1;
  int out = -1, err = -1;

  // Maps the write ends of two pipes onto the child's fd 1 and 2 and closes the read ends inside
  // the child; the parent then closes its write ends, so reads on out and err see end of file once
  // the child exits. If a pipe cannot be made, pid, out and err all stay -1.
  explicit SimProcess(const std::vector<std::string>& args) {
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<std::string> all = {VELMONT_SIM_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into `all`, which must outlive the posix_spawn call below.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, VELMONT_SIM_EXE, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    out = outPipe[0];
    err = errPipe[0];
  }
  // Kills and reaps a child that Wait did not collect, so no process or zombie outlives the test.
  ~SimProcess() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::close(out);
    ::close(err);
  }

  // Exit code, or -1 when it did not end within `limit`.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto giveUp = SteadyClock::now() + limit;
    int status = 0;
    // Polls every 20 ms with WNOHANG instead of blocking, so a hung simulator costs at most
    // `limit`.
    while (SteadyClock::now() < giveUp) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        // A death by signal is reported as 128 plus its number, e.g. SIGKILL (9) gives 137, which
        // no expected exit code here collides with.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ::usleep(20000);
    }
    return -1;
  }
};

// Reads one byte at a time so nothing past the newline is taken from the fd; ends at a newline,
// end of file or error, and drops the newline.
std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

Bytes ReadToEnd(int fd, std::chrono::seconds limit) {
  Bytes bytes;
  const auto giveUp = SteadyClock::now() + limit;
  std::uint8_t buffer[4096];
  // The 50 ms poll timeout lets the loop recheck the time limit even while no data arrives.
  while (SteadyClock::now() < giveUp) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;  // end of file, or the pty hung up (EIO)
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One fixed start time and length, so separate runs with different outputs can be compared byte
// for byte.
const std::vector<std::string> Stream = {"--channels", "3", "--rate",  "200",
                                         "--seconds",  "2", "--start", "2024-05-05 10:00:00"};

std::vector<std::string> With(std::vector<std::string> head) {
  head.insert(head.end(), Stream.begin(), Stream.end());
  return head;
}

TEST(SimTool, BadOptionsGiveTheReasonTheUsageAndExitCode2) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--out", "-", "--channels", "9"},
                                             {"--frobnicate"},
                                             {},
                                             {"--out", "-", "--rate", "4000", "--channels", "6"}}) {
    SimProcess sim(args);
    // Stderr is read to its end before Wait, which only succeeds once the child has closed it by
    // exiting.
    const Bytes err = ReadToEnd(sim.err, std::chrono::seconds(5));
    const std::string text(err.begin(), err.end());
    EXPECT_EQ(sim.Wait(), 2) << text;
    EXPECT_NE(text.find("velmont-sim: "), std::string::npos) << text;
    EXPECT_NE(text.find("usage: velmont-sim"), std::string::npos) << text;
  }
}

TEST(SimTool, OutToStdoutAndToAFileGiveTheSameStream) {
  // The pid in the name keeps parallel test processes from sharing one file.
  const auto path =
      std::filesystem::temp_directory_path() / ("velmont-sim-e2e-" + std::to_string(::getpid()));
  SimProcess toFile(With({"--out", path.string()}));
  EXPECT_EQ(toFile.Wait(), 0);
  SimProcess toStdout(With({"--out", "-"}));
  // Stdout is drained before Wait so the child never stalls on a full pipe.
  const Bytes piped = ReadToEnd(toStdout.out, std::chrono::seconds(10));
  EXPECT_EQ(toStdout.Wait(), 0);
  const Bytes written = ReadFile(path);
  std::filesystem::remove(path);
  // Boot text and header, then 2 x (200 x 13 + 77 + 3) bytes.
  EXPECT_GT(written.size(), 2u * 2680u);
  EXPECT_EQ(written[0], 0xF8);
  EXPECT_EQ(piped, written);
}

TEST(SimTool, PtyPrintsTheSlavePathFirstAndSendsTheSameStreamInRealTime) {
  const auto path =
      std::filesystem::temp_directory_path() / ("velmont-sim-e2e-ref-" + std::to_string(::getpid()));
  SimProcess reference(With({"--out", path.string()}));
  ASSERT_EQ(reference.Wait(), 0);

  SimProcess sim(With({"--pty", "--baud", "115200"}));
  const std::string slave = ReadLine(sim.out);
  // The first stdout line is the slave terminal's path.
  ASSERT_EQ(slave.rfind("/dev/", 0), 0u) << slave;
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
  const int fd = ::open(slave.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << slave;
  const auto start = SteadyClock::now();
  const Bytes received = ReadToEnd(fd, std::chrono::seconds(10));
  // Measured from opening the slave to the hang-up, so a simulator that wrote the whole stream at
  // once would finish well under 1.5 s.
  const double took = std::chrono::duration<double>(SteadyClock::now() - start).count();
  ::close(fd);
  EXPECT_EQ(sim.Wait(), 0);
  EXPECT_EQ(received, ReadFile(path));
  std::filesystem::remove(path);
  EXPECT_GT(took, 1.5);  // two seconds of stream take about two seconds
}

TEST(SimTool, SigtermStopsThePtyCleanlyAndHangsTheLineUp) {
  SimProcess sim({"--pty", "--channels", "1"});
  const std::string slave = ReadLine(sim.out);
  const int fd = ::open(slave.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << slave;
  std::uint8_t first = 0;
  pollfd p{fd, POLLIN, 0};
  // Waits up to 5 s for the first byte, which shows the stream has started before the signal is
  // sent.
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  ASSERT_EQ(::read(fd, &first, 1), 1);
  EXPECT_EQ(first, 0xF8);  // the boot text comes first
  ::kill(sim.pid, SIGTERM);
  // Exit code 0 rather than 143 shows the simulator handled SIGTERM and exited by itself.
  EXPECT_EQ(sim.Wait(std::chrono::seconds(5)), 0);
  const auto before = SteadyClock::now();
  ReadToEnd(fd, std::chrono::seconds(10));  // ends at the hang-up, not at the limit
  EXPECT_LT(std::chrono::duration<double>(SteadyClock::now() - before).count(), 5.0);
  ::close(fd);
}

}  // namespace
