// Faults of the disk and the working directory: a full disk (a file-size limit on the monitor, so
// writes fail with EFBIG), a working directory nobody can write to, and files left by earlier runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "CaseName.h"
#include "DeviceStream.h"
#include "E2eSupport.h"
#include "RecordingChecks.h"

namespace velmont::e2e {
namespace {

constexpr const char* kIdleText = R"({"control": "StartPanel", "text": "START"})";
constexpr const char* kRecording = "06241345.123";  // BuildDeviceStream's first GPS block and DEV_NO

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool IsPrefix(const Bytes& prefix, const Bytes& whole) {
  return prefix.size() <= whole.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

// The child inherits a file-size limit and an ignored SIGXFSZ, so a write past the limit fails
// with EFBIG instead of killing it: a disk that is full at that size.
std::unique_ptr<Child> SpawnWithFileSizeLimit(const std::vector<std::string>& args,
                                              const std::filesystem::path& outDir, rlim_t limit) {
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = old;
  limited.rlim_cur = limit;
  ::setrlimit(RLIMIT_FSIZE, &limited);
  auto child = std::make_unique<Child>(args, outDir);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  return child;
}

TEST(FaultFiles, AFullDiskEndsTheRunWithEveryByteUpToTheLimitWritten) {
  // 30 s at 1000 samples/s: 104 kB of data blocks per 8-second screen. The limit falls inside the
  // writes of the second screen's last second.
  const DeviceStream d = BuildDeviceStream(30, 1000, true);
  constexpr rlim_t kLimit = 150000;
  const ReplayDirs dirs(d.bytes);
  const TempDir& tmp = dirs.tmp;
  const auto &run = dirs.run, &ref = dirs.ref, &streamFile = dirs.stream;

  auto monitor = SpawnWithFileSizeLimit(HeadlessArgs(streamFile.string(), run), tmp.Path(), kLimit);
  EXPECT_EQ(monitor->Wait(), 1) << monitor->Stderr();
  const auto errors = Lines(monitor->Stderr());
  ASSERT_EQ(errors.size(), 1u) << monitor->Stderr();
  EXPECT_NE(errors[0].find("streamdat.bin: write failed: File too large"), std::string::npos) << errors[0];
  const auto events = Lines(monitor->Stdout());
  EXPECT_TRUE(Contains(events, kIdleText));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], R"({"control": "StatusBar", "colour": "#FF0000"})");
  EXPECT_NE(events.back().find("File too large"), std::string::npos);

  // The recording holds everything the disk took, exactly as a finished recording begins; the lists
  // hold every line up to the failure.
  RunEngineOnStream(d.bytes, ref);
  const auto files = ReadDirectory(run);
  const auto whole = ReadDirectory(ref);
  ASSERT_TRUE(files.count("streamdat.bin"));
  EXPECT_EQ(files.at("streamdat.bin").size(), kLimit);
  EXPECT_TRUE(IsPrefix(files.at("streamdat.bin"), whole.at(kRecording)));
  EXPECT_TRUE(IsPrefix(files.at("error.csv"), whole.at("error.csv")));
  EXPECT_TRUE(IsPrefix(files.at("shift.csv"), whole.at("shift.csv")));
  EXPECT_GE(Lines(ReadText(run / "shift.csv")).size(), 15u) << "the lists stopped early";
}

// A directory the monitor cannot create files in, also when the tests run as root (who may write
// anywhere chmod allows): sysfs refuses new files to everyone. Empty when none can be found.
std::filesystem::path UnwritableDirectory(const std::filesystem::path& tmp) {
  auto refuses = [](const std::filesystem::path& dir) {
    const auto probe = dir / "velmont-probe";
    std::ofstream out(probe);
    if (!out) return true;
    out.close();
    std::filesystem::remove(probe);
    return false;
  };
  const auto locked = tmp / "locked";
  std::filesystem::create_directories(locked);
  ::chmod(locked.c_str(), 0555);
  if (refuses(locked)) return locked;
  if (std::filesystem::is_directory("/sys") && refuses("/sys")) return "/sys";
  return {};
}

struct UnwritableCase {
  const char* name;
  const char* why;
  std::vector<std::string> saveArgs;
  const char* message;  // the one line on stderr
};

class FaultUnwritableDirectory : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(FaultUnwritableDirectory, FailsWithOneLineAndTheWindowIdle) {
  TempDir tmp;
  const auto dir = UnwritableDirectory(tmp.Path());
  if (dir.empty()) GTEST_SKIP() << "no directory here refuses new files";
  const auto streamFile = tmp.Path() / "stream.bin";
  WriteFile(streamFile, BuildDeviceStream(10).bytes);
  std::vector<std::string> args = {VELMONT_EXE,  "--headless",   "--port",      streamFile.string(), "--dir",
                                   dir.string(), "--start-time", StartTimeText, "--events"};
  args.insert(args.end(), GetParam().saveArgs.begin(), GetParam().saveArgs.end());
  Child monitor(args, tmp.Path());
  EXPECT_EQ(monitor.Wait(), 1) << GetParam().why;
  const auto errors = Lines(monitor.Stderr());
  ASSERT_EQ(errors.size(), 1u) << monitor.Stderr();
  EXPECT_NE(errors[0].find(GetParam().message), std::string::npos) << errors[0];
  const auto events = Lines(monitor.Stdout());
  EXPECT_TRUE(Contains(events, kIdleText));
  if (GetParam().saveArgs.front() == "--save-stream") {
    // The window's own report: "Save Stream" unchecked and red, and monitoring goes on.
    EXPECT_TRUE(Contains(events, R"({"control": "SaveStreamCheckBox", "checked": false})"));
    EXPECT_TRUE(Contains(events, R"({"control": "SaveStreamCheckBox", "colour": "#FF0000"})"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FaultUnwritableDirectory,
    ::testing::Values(
        UnwritableCase{"Recording",
                       "the recording cannot be created: monitoring goes on, the run reports it at the end",
                       {"--save-stream"},
                       "streamdat.bin could not be created: nothing was recorded"},
        UnwritableCase{"ErrorList",
                       "error.csv cannot be created: its first line fails and ends the run",
                       {"--save-errors", "--save-shift"},
                       "error.csv: write failed: "}),
    testing::CaseName());

// Files an earlier run left in the working directory are never emptied or replaced.
struct LeftoverCase {
  const char* name;
  const char* why;
  std::vector<std::string> leftovers;  // created with their own name as content
  std::string newRecordingName;        // where this run's recording ends up
  std::string asideName;               // where streamdat.bin was moved (empty: not present)
};

class FaultLeftoverFiles : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(FaultLeftoverFiles, EarlierRecordingsAreKept) {
  const DeviceStream d = BuildDeviceStream(10);
  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);
  for (const std::string& name : GetParam().leftovers) WriteFile(run / name, Bytes(name.begin(), name.end()));
  const auto streamFile = tmp.Path() / "stream.bin";
  WriteFile(streamFile, d.bytes);
  Child monitor(HeadlessArgs(streamFile.string(), run), tmp.Path());
  EXPECT_EQ(monitor.Wait(), 0) << monitor.Stderr();
  EXPECT_EQ(monitor.Stderr(), "");

  const auto files = ReadDirectory(run);
  ASSERT_TRUE(files.count(GetParam().newRecordingName)) << GetParam().why;
  ExpectRecordingHoldsStream(d, files.at(GetParam().newRecordingName));
  for (const std::string& name : GetParam().leftovers) {
    const std::string kept = name == "streamdat.bin" ? GetParam().asideName : name;
    ASSERT_TRUE(files.count(kept)) << GetParam().why << ": " << name << " was lost";
    EXPECT_EQ(files.at(kept), Bytes(name.begin(), name.end())) << GetParam().why;
  }
  EXPECT_EQ(files.size(), GetParam().leftovers.size() + 3) << "error.csv, shift.csv and the recording";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FaultLeftoverFiles,
    ::testing::Values(LeftoverCase{"StreamdatLeft",
                                   "a failed rename left streamdat.bin",
                                   {"streamdat.bin"},
                                   kRecording,
                                   "streamdat.1.bin"},
                      LeftoverCase{"StreamdatOneTaken",
                                   "streamdat.1.bin is taken too",
                                   {"streamdat.bin", "streamdat.1.bin"},
                                   kRecording,
                                   "streamdat.2.bin"},
                      LeftoverCase{"FinalNameTaken",
                                   "the final name is taken: the new recording keeps streamdat.bin",
                                   {kRecording},
                                   "streamdat.bin",
                                   ""}),
    testing::CaseName());

}  // namespace
}  // namespace velmont::e2e
