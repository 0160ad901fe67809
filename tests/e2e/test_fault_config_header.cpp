// Faults of the settings the monitor is given: a config.txt it cannot read, and device header
// blocks whose values it cannot work with. None of them crashes, hangs or loses a byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "DeviceStream.h"
#include "E2eSupport.h"
#include "RecordingChecks.h"

namespace velmont::e2e {
namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

enum class BadConfig { Directory, FifoWithoutWriter, NoReadPermission };

class FaultUnreadableConfig : public ::testing::TestWithParam<BadConfig> {};

// "Ext. Header" with a config.txt that cannot be read is a missing one: the red report, the header
// from the settings, and the acquisition goes on (a FIFO nobody writes to must not block START).
TEST_P(FaultUnreadableConfig, IsReportedAsMissingAndTheRunGoesOn) {
  const DeviceStream d = BuildDeviceStream(10);
  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);
  const auto config = run / "config.txt";
  switch (GetParam()) {
    case BadConfig::Directory:
      std::filesystem::create_directories(config);
      break;
    case BadConfig::FifoWithoutWriter:
      ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);
      break;
    case BadConfig::NoReadPermission:
      if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
      WriteFile(config, Bytes{'C', 'H', '_', 'N', 'U', 'M', '=', '4', '\n'});
      ::chmod(config.c_str(), 0);
      break;
  }
  const auto streamFile = tmp.Path() / "stream.bin";
  WriteFile(streamFile, d.bytes);
  std::vector<std::string> args = HeadlessArgs(streamFile.string(), run);
  args.push_back("--ext-header");
  Child monitor(args, tmp.Path());
  ASSERT_EQ(monitor.Wait(10000), 0) << "hung or failed: " << monitor.Stderr();
  EXPECT_EQ(monitor.Stderr(), "");
  const auto events = Lines(monitor.Stdout());
  const std::vector<std::string> report = {
      R"({"control": "LoadExtCheckBox", "checked": false})",
      R"({"control": "LoadExtCheckBox", "colour": "#FF0000"})",
      R"({"control": "StatusBar", "colour": "#FF0000"})",
      R"({"control": "StatusBar", "text": " Ext. Header File missed; Screen Params loaded "})"};
  EXPECT_NE(std::search(events.begin(), events.end(), report.begin(), report.end()), events.end());
  auto files = ReadDirectory(run);
  files.erase("config.txt");
  ExpectRecordingOf(d, files);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultUnreadableConfig,
                         ::testing::Values(BadConfig::Directory, BadConfig::FifoWithoutWriter,
                                           BadConfig::NoReadPermission),
                         [](const auto& param) {
                           switch (param.param) {
                             case BadConfig::Directory:
                               return "Directory";
                             case BadConfig::FifoWithoutWriter:
                               return "FifoWithoutWriter";
                             case BadConfig::NoReadPermission:
                               return "NoReadPermission";
                           }
                           return "";
                         });

// The test stream (3 channels, 100 samples/s, 12-byte data blocks) behind a header record of the
// case's own.
struct HeaderCase {
  const char* name;
  std::string header;
  std::string recordingName;  // MMDDhhmm of the first GPS block, "." and DEV_NO
  std::string note;           // the status bar's note on a limited value ("" for none)
  int blockErrors;            // the last BlockErrorLabel text
};

class FaultHeaderValues : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(FaultHeaderValues, AreLimitedOrKeptAndEveryByteIsRecorded) {
  DeviceStream d = BuildDeviceStream(10);
  const HeaderCase& c = GetParam();
  d.bytes.erase(d.bytes.begin() + static_cast<long>(d.bodyOffset - d.headerText.size()),
                d.bytes.begin() + static_cast<long>(d.bodyOffset));
  const std::size_t headerAt = d.bodyOffset - d.headerText.size();
  d.bytes.insert(d.bytes.begin() + static_cast<long>(headerAt), c.header.begin(), c.header.end());
  d.bodyOffset = headerAt + c.header.size();
  d.headerText = c.header;

  const ReplayDirs dirs(d.bytes);
  const TempDir& tmp = dirs.tmp;
  const auto &run = dirs.run, &ref = dirs.ref, &streamFile = dirs.stream;
  Child monitor(HeadlessArgs(streamFile.string(), run), tmp.Path());
  ASSERT_EQ(monitor.Wait(), 0) << monitor.Stderr();
  EXPECT_EQ(monitor.Stderr(), "");
  const auto events = Lines(monitor.Stdout());
  if (!c.note.empty()) {
    EXPECT_TRUE(Contains(events, R"({"control": "StatusBar", "text": ")" + c.note + "\"}"));
  }
  std::string lastBlockErrors;
  for (const std::string& e : events)
    if (e.rfind(R"({"control": "BlockErrorLabel", "text": ")", 0) == 0) lastBlockErrors = e;
  EXPECT_EQ(lastBlockErrors,
            R"({"control": "BlockErrorLabel", "text": ")" + std::to_string(c.blockErrors) + "\"}");

  const auto files = ReadDirectory(run);
  ASSERT_TRUE(files.count(c.recordingName)) << "files: " << files.size();
  ExpectRecordingHoldsStream(d, files.at(c.recordingName));
  EXPECT_EQ(events, RunEngineOnStream(d.bytes, ref));
  EXPECT_EQ(files, ReadDirectory(ref));
}

const std::string kTail =
    ";D_FILT=31;C_MODE=0;A_CHOP=1;F_TIME=30;GPS_TI=5;GPS_OF=0;A_FILT=0;A_PHAS=0;GPS_ON=1;ACQ_ON=1;PLL_XO=0;"
    "V_TCXO=0;GPS_PO=N/A;S_TIME=11:11:00;S_DATE=11/11/11;D_VOLT=0;E_VOLT=0;B_VOLT=0;DAT_NO=000";

INSTANTIATE_TEST_SUITE_P(
    Table, FaultHeaderValues,
    ::testing::Values(
        // No CH_NUM, S_RATE, P_AMPL, DEV_NO or HALD_V: the values stay as they were (the settings'
        // 3 channels at 100 samples/s, device number 000), so the blocks still decode.
        HeaderCase{"MissingKeys", "E_NAME=E2E" + kTail, "06241345.000", "", 1},
        // 0 channels: limited to 1, so every 12-byte block is too long (a block error each, taken
        // at its 5th byte, the last one too).
        HeaderCase{"ZeroChannels", "HALD_V=V1.2;DEV_NO=123;E_NAME=E2E;P_AMPL=16;CH_NUM=0;S_RATE=100" + kTail,
                   "06241345.123", " Channel count 0 not supported: 1 used ", 1000},
        // 9 channels: limited to 6 (24-byte blocks), so every 12-byte block is too short; the last
        // one, still waiting for its end when the input ends, is abandoned.
        HeaderCase{"NineChannels", "HALD_V=V1.2;DEV_NO=123;E_NAME=E2E;P_AMPL=16;CH_NUM=9;S_RATE=100" + kTail,
                   "06241345.123", " Channel count 9 not supported: 6 used ", 999},
        // A sample rate of 0: limited to 1; every correct block is then one plotted second.
        HeaderCase{"ZeroSampleRate", "HALD_V=V1.2;DEV_NO=123;E_NAME=E2E;P_AMPL=16;CH_NUM=3;S_RATE=0" + kTail,
                   "06241345.123", " Sample rate 0 not supported: 1 used ", 1}),
    [](const auto& param) { return std::string(param.param.name); });

// A config.txt value far beyond any channel count (found by the fuzzer): it is limited before
// anything computes with it (4 bytes per channel once overflowed, undefined behaviour that the
// sanitizer build stops at), and the status bar says so. The device's own header then takes over.
TEST(FaultConfigValues, AnOutOfRangeChannelCountIsLimitedBeforeUse) {
  const DeviceStream d = BuildDeviceStream(10);
  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);
  const std::string config = "CH_NUM=2024181071000000\nS_RATE=100\n";
  WriteFile(run / "config.txt", Bytes(config.begin(), config.end()));
  const auto streamFile = tmp.Path() / "stream.bin";
  WriteFile(streamFile, d.bytes);
  std::vector<std::string> args = HeadlessArgs(streamFile.string(), run);
  args.push_back("--ext-header");
  Child monitor(args, tmp.Path());
  ASSERT_EQ(monitor.Wait(), 0) << monitor.Stderr();
  EXPECT_EQ(monitor.Stderr(), "");
  EXPECT_TRUE(
      Contains(Lines(monitor.Stdout()),
               R"({"control": "StatusBar", "text": " Channel count 2147483647 not supported: 6 used "})"));
  auto files = ReadDirectory(run);
  files.erase("config.txt");
  ExpectRecordingOf(d, files);
}

}  // namespace
}  // namespace velmont::e2e
