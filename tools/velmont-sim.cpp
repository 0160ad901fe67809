// velmont-sim: the simulated VORN logger on a pseudo-terminal or into a file.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "PacedFeed.h"
#include "PtyFeeder.h"
#include "SimOptions.h"
#include "StreamGenerator.h"

namespace {

using namespace velmont::sim;

// SIGINT and SIGTERM are blocked and picked up here, so that a stop always ends cleanly.
bool StopSignalPending() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  const timespec zero{};
  return sigtimedwait(&set, nullptr, &zero) > 0;
}

int RunPty(const SimConfig& config) {
  PtyFeeder feeder(config);
  std::printf("%s\n", feeder.SlavePath().c_str());
  std::fflush(stdout);
  feeder.Start();
  while (!feeder.Finished()) {
    if (StopSignalPending()) break;
    const timespec tick{0, 50 * 1000000L};
    nanosleep(&tick, nullptr);
  }
  feeder.Stop();
  return 0;
}

// Stop signals reach the writer through its stop flag, set by a watcher thread.
int RunFile(const SimCommand& command) {
  int fd = STDOUT_FILENO;
  if (command.outPath != "-") {
    fd = ::open(command.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::perror(("velmont-sim: " + command.outPath).c_str());
      return 1;
    }
  }
  StreamGenerator generator(command.config);
  FdSink sink(fd);
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done) {
      if (StopSignalPending()) stop = true;
      const timespec tick{0, 20 * 1000000L};
      nanosleep(&tick, nullptr);
    }
  });
  bool ok = command.realtime ? RunPaced(generator, sink, stop) : RunUnpaced(generator, sink, stop);
  done = true;
  watcher.join();
  // A reader that went away (a closed pipe) is not a failure of the simulator.
  if (!ok && sink.LastError() == EPIPE) ok = true;
  if (!ok) std::fprintf(stderr, "velmont-sim: write failed: %s\n", std::strerror(sink.LastError()));
  if (fd != STDOUT_FILENO && ::close(fd) != 0) {
    std::perror("velmont-sim: close");
    ok = false;
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);

  SimCommand command;
  const std::string error = ParseSimCommand(std::vector<std::string>(argv + 1, argv + argc), command);
  if (command.help) {
    std::fputs(SimUsage().c_str(), stdout);
    return 0;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "velmont-sim: %s\n\n%s", error.c_str(), SimUsage().c_str());
    return 2;
  }
  try {
    return command.toPty ? RunPty(command.config) : RunFile(command);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmont-sim: %s\n", e.what());
    return 1;
  }
}
