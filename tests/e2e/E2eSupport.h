#pragma once
// Helpers of the end-to-end tests: a temporary directory, the velmont program as a child process,
// the files a run leaves, and the engine run in-process on a whole stream as the reference.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DeviceStream.h"
#include "TimeParts.h"

namespace velmont::e2e {

// Sets (or, with nullopt, removes) an environment variable for one test and puts it back after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A replay run's directories: run/ for the monitor, ref/ for the reference engine, and the stream
// written to stream.bin, all inside one temporary directory.
struct ReplayDirs {
  explicit ReplayDirs(const Bytes& stream);
  TempDir tmp;
  std::filesystem::path run, ref, stream;
};

// Every regular file of a directory: name -> contents.
std::map<std::string, Bytes> ReadDirectory(const std::filesystem::path& dir);
std::string ReadText(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const Bytes& bytes);
std::vector<std::string> Lines(const std::string& text);

// The program running as a child, its standard output and error going to files of `outDir`.
class Child {
 public:
  // stdinFile empty: standard input is /dev/null.
  Child(const std::vector<std::string>& args, const std::filesystem::path& outDir,
        const std::filesystem::path& stdinFile = {});
  ~Child();
  void Signal(int signal);
  // Waits for the exit (at most timeoutMs); returns the exit status, or -1 on a time-out
  // (the child is then killed).
  int Wait(int timeoutMs = 20000);
  // Waits until standard output holds a line containing `text` (at most timeoutMs).
  bool WaitForOutput(const std::string& text, int timeoutMs = 10000);
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  std::filesystem::path out_, err_;
};

std::vector<std::string> HeadlessArgs(const std::string& port, const std::filesystem::path& dir);

// The fixed PC clock reading of the tests, as given with --start-time.
inline constexpr const char* StartTimeText = "2026-06-24 15:40:05.250";
TimeParts StartTime();

// The engine alone, with the settings that HeadlessArgs gives: START, the whole stream fed at
// once (fixed pauses skipped), STOP. Returns the --events lines it would print; the files go to dir.
std::vector<std::string> RunEngineOnStream(const Bytes& stream, const std::filesystem::path& dir);

}  // namespace velmont::e2e
