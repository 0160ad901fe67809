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
#include "PanelCaptions.h"
#include "RecordingChecks.h"

namespace velmont::e2e {
namespace {

const std::string kIdleText = R"({"control": "StartPanel", "text": ")" + std::string(StartCaption) + R"("})";
constexpr const char* kRecording = "06241345.123";  // BuildDeviceStream's first GPS block and DEV_NO

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool IsPrefix(const Bytes& prefix, const Bytes& whole) {
  return prefix.size() <= whole.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

// The child inherits a file-size limit, and SIGXFSZ in its default action (which ends a program
// that does not ignore it): the monitor itself must turn a write past the limit into EFBIG, a disk
// that is full at that size.
std::unique_ptr<Child> SpawnWithFileSizeLimit(const std::vector<std::string>& args,
                                              const std::filesystem::path& outDir, rlim_t limit) {
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_DFL);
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

// The lists fill up before the recording does (a flood of empty data blocks writes one error.csv
// line of 20 bytes per recorded byte), under a file-size limit that the recording never reaches:
// error.csv fails with EFBIG, and still every received byte goes into the recording, which is
// finished as at STOP: the same file as the engine's on the same bytes.
TEST(FaultFiles, AFailedListStillFinishesTheRecordingWithEveryByte) {
  DeviceStream d = BuildDeviceStream(10);
  std::size_t at = d.bodyOffset;
  for (int marks = 0; at < d.bytes.size(); ++at)
    if (d.bytes[at] == 0x9F && marks++ == 4) break;
  d.bytes.insert(d.bytes.begin() + static_cast<long>(at), 6000, 0x80);
  constexpr rlim_t kLimit = 60000;
  const ReplayDirs dirs(d.bytes);
  auto monitor =
      SpawnWithFileSizeLimit(HeadlessArgs(dirs.stream.string(), dirs.run), dirs.tmp.Path(), kLimit);
  EXPECT_EQ(monitor->Wait(), 1) << monitor->Stderr();
  const auto errors = Lines(monitor->Stderr());
  ASSERT_EQ(errors.size(), 1u) << monitor->Stderr();
  EXPECT_NE(errors[0].find("error.csv: write failed: File too large"), std::string::npos) << errors[0];

  RunEngineOnStream(d.bytes, dirs.ref);
  const auto files = ReadDirectory(dirs.run);
  const auto whole = ReadDirectory(dirs.ref);
  ASSERT_LT(whole.at(kRecording).size(), kLimit);
  ASSERT_TRUE(files.count(kRecording)) << "the recording was not finished";
  EXPECT_EQ(files.at(kRecording), whole.at(kRecording));
  EXPECT_FALSE(files.count("streamdat.bin"));
  EXPECT_TRUE(IsPrefix(files.at("error.csv"), whole.at("error.csv")));
}

// A list name that is not a regular file is refused at once with a message; a FIFO nobody reads
// never hangs the start (the open would wait for a reader, deaf to SIGINT and SIGTERM).
class FaultListNotRegular : public ::testing::TestWithParam<std::string> {};

TEST_P(FaultListNotRegular, IsRefusedAtOnce) {
  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);
  const std::string name = GetParam() == "DirectoryErrorCsv" ? "error.csv"
                           : GetParam() == "FifoShiftCsv"    ? "shift.csv"
                                                             : "error.csv";
  if (GetParam() == "DirectoryErrorCsv")
    std::filesystem::create_directory(run / name);
  else
    ASSERT_EQ(::mkfifo((run / name).c_str(), 0600), 0);
  const auto streamFile = tmp.Path() / "stream.bin";
  WriteFile(streamFile, BuildDeviceStream(10).bytes);
  Child monitor(HeadlessArgs(streamFile.string(), run), tmp.Path());
  ASSERT_EQ(monitor.Wait(5000), 1) << "hung or went on: " << monitor.Stderr();
  EXPECT_EQ(monitor.Stderr(), "velmont: " + (run / name).string() + ": not a regular file: refused\n");
  EXPECT_TRUE(Contains(Lines(monitor.Stdout()), kIdleText));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultListNotRegular,
                         ::testing::Values("FifoErrorCsv", "FifoShiftCsv", "DirectoryErrorCsv"),
                         [](const auto& param) { return param.param; });

// The start patch moves the data blocks of the part second before the first GPS block; damaged
// (empty) blocks there leave fewer stream bytes than it counts on. The bytes that exist are moved
// and the recording is finished normally: start GPS block and shift block behind them, end stamp
// and end marker in place, renamed.
TEST(FaultFiles, StartPatchWithFewerBytesThanItCountsOnFinishesTheRecording) {
  DeviceStream d = BuildDeviceStream(0);
  const std::size_t streamStart = d.bytes.size();
  d.bytes.insert(d.bytes.end(), 60, 0x80);  // 60 empty data blocks: 60 stream bytes, 793 counted
  d.bytes.push_back(0xA0);
  Append(d.bytes, GpsBlockText(13, 45, 10, 24, 6, 2026));
  for (int i = 0; i < 3; ++i) {
    d.bytes.push_back(0x80);
    d.bytes.insert(d.bytes.end(), 12, 0x11);
  }
  const ReplayDirs dirs(d.bytes);
  std::vector<std::string> args = HeadlessArgs(dirs.stream.string(), dirs.run);
  args.insert(args.end(), {"--screen-seconds", "1"});  // the first write comes at once, with the placeholder
  Child monitor(args, dirs.tmp.Path());
  EXPECT_EQ(monitor.Wait(), 0) << monitor.Stderr();
  EXPECT_EQ(monitor.Stderr(), "");

  const auto files = ReadDirectory(dirs.run);
  EXPECT_FALSE(files.count("streamdat.bin"));
  ASSERT_TRUE(files.count("06241345.123")) << "the recording was not finished";
  const Bytes& rec = files.at("06241345.123");
  const std::size_t h = d.headerText.size();
  const Bytes stream(d.bytes.begin() + static_cast<long>(streamStart), d.bytes.end());
  // 0xF0 header | every stream byte, moved to the front | 0xA0 start GPS block | 0xB0 shift |
  // end stamp | 0xEF: the file keeps its length.
  const std::size_t moved = stream.size();
  ASSERT_EQ(rec.size(), 1 + h + moved + 80 + 56 + 1);
  EXPECT_EQ(rec[0], 0xF0);
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), rec.begin() + static_cast<long>(1 + h)));
  EXPECT_EQ(rec[1 + h + moved], 0xA0);
  EXPECT_EQ(rec[1 + h + moved + 77], 0xB0);
  EXPECT_EQ(rec[rec.size() - 57], 0xE0);
  EXPECT_EQ(rec.back(), 0xEF);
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
