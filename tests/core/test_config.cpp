// config.txt: read at START when "Ext. Header" is checked, with its comment lines, the 20-entry room
// and the fall-back to the window's settings.
#include <gtest/gtest.h>

#include <string>

#include "Config.h"
#include "Constants.h"
#include "RecordTestUtil.h"

namespace velmont {
namespace {

struct ConfigRun {
  testing::TempDir dir;
  AcquisitionState s;  // 3 channels, gain 16, 100 samples per second
  std::string note;

  explicit ConfigRun(const char* contents, bool requested = true) {
    if (contents != nullptr) testing::WriteAll(dir.path() / ConfigFileName, contents);
    s.WorkDir = dir.path();
    s.ExtHeaderRequested = requested;
    note = LoadConfig(s);
  }
  bool Has(const std::string& pair) const { return s.HeaderText.find(pair) != std::string::npos; }
};

TEST(LoadConfig, ValuesFromTheFileBecomeTheAcquisitions) {
  ConfigRun run("P_AMPL=32\r\nCH_NUM=4\r\nS_RATE=500\r\n");
  EXPECT_TRUE(run.s.ExtHeaderLoaded);
  EXPECT_EQ(run.s.Gain, 32);
  EXPECT_EQ(run.s.ChannelCount, 4);
  EXPECT_EQ(run.s.SampleRate, 500);
  EXPECT_EQ(run.s.BlockPayloadLength, 16);
  EXPECT_TRUE(run.Has(";P_AMPL=32;CH_NUM=4;S_RATE=500;D_FILT=0;"));  // CR LF is not part of a line
  EXPECT_EQ(run.note, "");
  EXPECT_EQ(run.s.ConfigLineCount, 3);
}

TEST(LoadConfig, CommentsSmallLettersAndEmptyLines) {
  ConfigRun run("* P_AMPL=64\n*CH_NUM=2\nch_num=5\n\n\nS_RATE=250");  // last line without a line end
  EXPECT_TRUE(run.s.ExtHeaderLoaded);
  EXPECT_EQ(run.s.Gain, 16);  // a comment has no effect even when it is a valid entry
  EXPECT_EQ(run.s.ChannelCount, 3);
  EXPECT_TRUE(run.Has(";CH_NUM=0;"));  // small letters match nothing: the default
  EXPECT_EQ(run.s.SampleRate, 250);
  EXPECT_EQ(run.s.ConfigLines, (std::vector<std::string>{"ch_num=5", "S_RATE=250"}));  // empty lines skipped
}

TEST(LoadConfig, MoreThanTwentyEntriesKeepTheFirstTwentyAndSaySo) {
  std::string contents = "* header parameters\n\n";
  for (int i = 1; i <= 20; ++i) contents += "E_NAME=" + std::to_string(i) + "\n";
  contents += "P_AMPL=64\n";  // the 21st entry
  ConfigRun run(contents.c_str());
  EXPECT_EQ(run.s.ConfigLineCount, 20);
  EXPECT_EQ(run.s.ConfigLines.back(), "E_NAME=20");
  EXPECT_EQ(run.s.Gain, 16);
  EXPECT_EQ(run.note, " config.txt: entries after the 20th ignored ");
}

TEST(LoadConfig, MissingFileFallsBackToTheSettings) {
  ConfigRun run(nullptr);
  EXPECT_FALSE(run.s.ExtHeaderLoaded);  // the caller shows " Ext. Header File missed; ..." then
  EXPECT_EQ(run.s.HeaderLength, 257);
  EXPECT_TRUE(run.Has(";P_AMPL=16;CH_NUM=3;S_RATE=100;D_FILT=31;"));
  EXPECT_EQ(run.note, "");
}

TEST(LoadConfig, DirectoryNamedConfigTxtCountsAsMissing) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.path() / ConfigFileName);
  AcquisitionState s;
  s.WorkDir = dir.path();
  s.ExtHeaderRequested = true;
  LoadConfig(s);
  EXPECT_FALSE(s.ExtHeaderLoaded);
  EXPECT_EQ(s.HeaderLength, 257);
}

TEST(LoadConfig, FileIsNotReadWhenNotRequested) {
  ConfigRun run("P_AMPL=32\n", /*requested=*/false);
  EXPECT_FALSE(run.s.ExtHeaderLoaded);
  EXPECT_EQ(run.s.Gain, 16);
  EXPECT_TRUE(run.Has(";P_AMPL=16;"));
}

TEST(LoadConfig, UnsupportedValuesAreLimitedAndReported) {
  ConfigRun run("CH_NUM=9\nS_RATE=8000\n");
  EXPECT_EQ(run.s.ChannelCount, 6);
  EXPECT_EQ(run.s.SampleRate, 4000);
  EXPECT_EQ(run.s.BlockPayloadLength, 24);
  EXPECT_EQ(run.note, " Channel count 9 not supported: 6 used; Sample rate 8000 not supported: 4000 used ");
  EXPECT_TRUE(run.Has(";CH_NUM=9;"));  // the record carries the file's line as written
}

}  // namespace
}  // namespace velmont
