/*
 * Watches each test from a second thread and, when one runs too long, prints where every thread
 * stands and aborts. The constructor starts that thread running Watch; because watcher_ is
 * declared last, the mutex, condition variable and counters already exist when it starts.
 * OnTestStart and OnTestEnd set the running test's name and count starts under the mutex, then
 * wake the watcher. The destructor sets quit_ and joins the thread.
 */
#include "HangReport.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace velmont::live {

namespace {

// Runs a command with its output on standard error and waits for it.
void Run(std::vector<std::string> command) {
  // argv points into command's own strings; command is held by value, so they stay alive until
  // execvp.
  std::vector<char*> argv;
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::execvp(argv[0], argv.data());
    // execvp returns only when it fails, so this line runs only if the program could not be
    // started.
    std::fprintf(stderr, "(%s: not found)\n", argv[0]);
    ::_exit(127);
  }
  if (child > 0) ::waitpid(child, nullptr, 0);
}

void PrintStacksAndPeers() {
  // Yama, where the kernel has it, lets gdb attach only to a process that allows it.
  ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  const std::string pid = std::to_string(::getpid());
  Run({"timeout", "20", "gdb", "-p", pid, "-batch", "-nx", "-ex", "thread apply all bt"});
  Run({"ps", "-o", "pid,stat,wchan:24,etime,args", "--ppid", pid});
  // Kills the process's direct children only, listed by parent pid.
  Run({"pkill", "-KILL", "-P", pid});  // the peers must not outlive the run
}

}  // namespace

HangReport::HangReport(std::chrono::seconds limit) : limit_(limit), watcher_([this] { Watch(); }) {}

HangReport::~HangReport() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  watcher_.join();
}

void HangReport::OnTestStart(const ::testing::TestInfo& test) {
  {
    std::lock_guard lock(mutex_);
    running_ = std::string(test.test_suite_name()) + "." + test.name();
    ++started_;
  }
  changed_.notify_all();
}

void HangReport::OnTestEnd(const ::testing::TestInfo&) {
  {
    std::lock_guard lock(mutex_);
    running_.clear();
  }
  changed_.notify_all();
}

void HangReport::Watch() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    if (running_.empty()) {
      changed_.wait(lock);
      continue;
    }
    // Snapshotting started_ tells a new test apart from the old one still running, even if both
    // had the same name.
    const std::uint64_t test = started_;
    // Returns false only when the whole limit passes with the same test still running and no quit.
    const bool moved_on =
        changed_.wait_for(lock, limit_, [&] { return quit_ || started_ != test || running_.empty(); });
    if (moved_on) continue;
    std::fprintf(stderr, "\n%s is still running after %lld s; its stacks and its peers:\n", running_.c_str(),
                 static_cast<long long>(limit_.count()));
    std::fflush(stderr);
    PrintStacksAndPeers();
    std::abort();
  }
}

}  // namespace velmont::live
