/*
 * Support for the end-to-end tests: a mkdtemp directory removed with its contents on destruction,
 * the run/ref/stream.bin layout of a replay, whole-file readers and writers, an environment
 * variable put back on scope exit, and the program spawned as a child whose standard streams are
 * files. A Child is reaped by Wait once it exits, or else killed and reaped by its destructor, and
 * Stdout and WaitForOutput reread its output file. RunEngineOnStream builds the same acquisition
 * in-process with a fixed clock to give reference events and files.
 */
#include "E2eSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Acquisition.h"
#include "AcquisitionState.h"
#include "ControlModel.h"
#include "StreamLoop.h"
#include "SystemClock.h"

extern char** environ;

namespace velmont::e2e {

TempDir::TempDir() {
  // mkdtemp rewrites the XXXXXX in the string's own buffer, so after success pattern names the
  // created directory.
  std::string pattern = (std::filesystem::temp_directory_path() / "velmont-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

ReplayDirs::ReplayDirs(const Bytes& bytes)
    : run(tmp.Path() / "run"), ref(tmp.Path() / "ref"), stream(tmp.Path() / "stream.bin") {
  std::filesystem::create_directories(run);
  std::filesystem::create_directories(ref);
  WriteFile(stream, bytes);
}

std::map<std::string, Bytes> ReadDirectory(const std::filesystem::path& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = Bytes(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the '\n' but keeps a '\r', so lines of CRLF text end in '\r'.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
  // The old value is copied before the change so the destructor can put it back; name_ keeps only
  // the caller's pointer.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_, old_->c_str(), 1);
  else
    ::unsetenv(name_);
}

Child::Child(const std::vector<std::string>& args, const std::filesystem::path& outDir,
             const std::filesystem::path& stdinFile)
    : out_(outDir / "child.stdout"), err_(outDir / "child.stderr") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, fd 0 opens read-only on this file or /dev/null and fds 1 and 2 are truncated
  // files, all before the program starts.
  const std::string in = stdinFile.empty() ? std::string("/dev/null") : stdinFile.string();
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // posix_spawn does no PATH search, so args[0] must be a path; the child gets this process's
  // environment.
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
}

Child::~Child() {
  // pid_ > 0 means a child not yet reaped; kill, then waitpid so none is left a zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void Child::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

int Child::Wait(int timeoutMs) {
  // Polls every 10 ms, counting sleeps rather than elapsed time; a time-out returns -1 with pid_
  // still set, so the destructor kills it later.
  for (int waited = 0; pid_ > 0; waited += 10) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // A death by signal is reported as 128 + signal, as shells do: SIGKILL (9) gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (waited >= timeoutMs) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

bool Child::WaitForOutput(const std::string& text, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    // Rereads the whole file each time and matches any substring, not only whole lines.
    if (Stdout().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string Child::Stdout() const {
  return ReadText(out_);
}
std::string Child::Stderr() const {
  return ReadText(err_);
}

std::vector<std::string> HeadlessArgs(const std::string& port, const std::filesystem::path& dir) {
  return {VELMONT_EXE,    "--headless", "--port",     port,           "--save-stream", "--save-errors",
          "--save-shift", "--dir",      dir.string(), "--start-time", StartTimeText,   "--events"};
}

TimeParts StartTime() {
  return *ParseClockReading(StartTimeText);
}

std::vector<std::string> RunEngineOnStream(const Bytes& stream, const std::filesystem::path& dir) {
  auto s = std::make_unique<AcquisitionState>();
  NullCanvas canvas;
  ControlModel controls(canvas);
  InitParams(*s, controls);
  s->WorkDir = dir;
  // The three save boxes stand for --save-stream, --save-errors and --save-shift of HeadlessArgs.
  controls.PresetChecked(Control::SaveStreamCheckBox, true);
  controls.PresetChecked(Control::SaveErrorCheckBox, true);
  controls.PresetChecked(Control::SaveShiftCheckBox, true);
  std::vector<std::string> events;
  controls.SetObserver([&](const ViewEvent& e) { events.push_back(ToJsonLine(e)); });
  // The clock always reads StartTime, as the child does with --start-time, so names and times
  // match.
  FixedClock clock(StartTime());

  StartAcquisition(*s, controls, clock);
  StreamLoop loop(*s, controls);
  loop.Connect2Vorn();
  loop.Feed(stream.data(), stream.size());
  while (loop.PauseRequestedMs() > 0) loop.Resume();
  StopAcquisition(*s, controls);
  loop.Finish();
  return events;
}

}  // namespace velmont::e2e
