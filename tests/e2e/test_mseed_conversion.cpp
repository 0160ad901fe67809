// A recording made earlier converts with the same engine: the live run of the simulated logger on a
// pseudo-terminal, writing the archive and recording the stream, and the conversion of that
// recording give the same records. The only difference allowed is the very end: live, the last
// data block waits for a marker that never comes; in the recording the end stamp's marker ends it.
#include <gtest/gtest.h>

#include "E2eSupport.h"
#include "MseedReaders.h"

namespace velmont::e2e {
namespace {

Bytes ReadAll(const std::filesystem::path& file) {
  const std::string text = ReadText(file);
  return Bytes(text.begin(), text.end());
}

TEST(MseedConversion, ARecordingConvertsToTheArchiveOfTheLiveRun) {
  TempDir tmp;
  const auto live = tmp.Path() / "live", converted = tmp.Path() / "converted";
  const auto run = tmp.Path() / "run", work = tmp.Path() / "work";
  std::filesystem::create_directories(run);
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(tmp.Path() / "sim");

  {
    // 23:59:56 UTC (GPS is 18 s ahead): the live run crosses midnight into day 176.
    Child device({VELMONT_SIM_EXE, "--pty", "--seconds", "8", "--start", "2026-06-25 00:00:14",
                  "--device-number", "042"},
                 tmp.Path() / "sim");
    ASSERT_TRUE(device.WaitForOutput("/dev/")) << device.Stderr();
    const std::string slave = Lines(device.Stdout()).front();
    Child monitor({VELMONT_EXE, "--headless", "--port", slave, "--save-stream", "--dir", run.string(),
                   "--mseed", live.string()},
                  tmp.Path());
    // The device hangs up after its last second: a lost device, whose data is still all kept.
    EXPECT_EQ(device.Wait(30000), 0);
    EXPECT_EQ(monitor.Wait(30000), 1) << monitor.Stderr();
  }
  std::filesystem::path recording;
  for (const auto& e : std::filesystem::directory_iterator(run))
    if (e.path().extension() == ".042") recording = e.path();
  ASSERT_FALSE(recording.empty()) << "no recording in " << run;

  Child conversion({VELMONT_EXE, "--headless", "--port", recording.string(), "--dir", work.string(),
                    "--mseed", converted.string()},
                   tmp.Path());
  ASSERT_EQ(conversion.Wait(60000), 0) << conversion.Stderr();

  // The same day files (the stream crosses UTC midnight), record for record.
  std::vector<std::filesystem::path> liveFiles, convertedFiles;
  for (const auto& f : ArchiveFiles(live)) liveFiles.push_back(std::filesystem::relative(f, live));
  for (const auto& f : ArchiveFiles(converted))
    convertedFiles.push_back(std::filesystem::relative(f, converted));
  ASSERT_EQ(liveFiles, convertedFiles);
  ASSERT_EQ(liveFiles.size(), 6u);  // 3 channels, 2 days
  for (const auto& f : liveFiles) {
    const Bytes a = ReadAll(live / f), b = ReadAll(converted / f);
    ASSERT_GE(a.size(), 512u);
    // Every record but each day file's last is the same byte for byte.
    const bool lastDay = f.filename().string().ends_with(".176");
    const std::size_t same = lastDay ? a.size() - 512 : a.size();
    ASSERT_GE(b.size(), same) << f;
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(same), b.begin())) << f;
    if (!lastDay) {
      EXPECT_EQ(a, b) << f;
    }
  }
  std::vector<std::string> problems;
  const ReadArchive a = ReadWithLibmseed(live, problems), b = ReadWithLibmseed(converted, problems);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  for (const auto& [key, samples] : a) {
    const auto& other = b.at(key);
    ASSERT_GE(other.size(), samples.size());
    ASSERT_LE(other.size(), samples.size() + 1) << key;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      ASSERT_EQ(samples[i].timeUs, other[i].timeUs) << key << " " << i;
      ASSERT_EQ(samples[i].value, other[i].value) << key << " " << i;
    }
  }
}

}  // namespace
}  // namespace velmont::e2e

namespace velmont::e2e {
namespace {

TEST(MseedConversion, SeveralRecordingsConvertInOneCallAndBadCodesAreRefused) {
  TempDir tmp;
  for (const char* device : {"101", "102"}) {
    Child sim({VELMONT_SIM_EXE, "--out", (tmp.Path() / (std::string(device) + ".bin")).string(), "--seconds",
               "3", "--device-number", device, "--start", "2026-06-24 12:00:00"},
              tmp.Path());
    ASSERT_EQ(sim.Wait(), 0) << sim.Stderr();
  }
  const auto archive = tmp.Path() / "archive";
  Child both({VELMONT_EXE, "--headless", "--port", (tmp.Path() / "101.bin").string(), "--port",
              (tmp.Path() / "102.bin").string(), "--dir", tmp.Path().string(), "--mseed", archive.string(),
              "--sta", "ab1"},
             tmp.Path());
  ASSERT_EQ(both.Wait(), 0) << both.Stderr();
  // --sta names the station of both; each day file holds both recordings' records, one after the other.
  std::vector<std::string> problems;
  const ReadArchive read = ReadWithLibmseed(archive, problems);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read.begin()->first, "XX.AB1.00.EHE");
  EXPECT_EQ(read.begin()->second.size(), 2u * (300 - 1));

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--net", "ABC"}, std::vector<std::string>{"--seed-codes", "9=HHZ"},
        std::vector<std::string>{"--mseed-latency", "0"}}) {
    std::vector<std::string> args = {
        VELMONT_EXE, "--headless",        "--port",  (tmp.Path() / "101.bin").string(),
        "--dir",     tmp.Path().string(), "--mseed", (tmp.Path() / "bad").string()};
    args.insert(args.end(), bad.begin(), bad.end());
    Child refused(args, tmp.Path());
    EXPECT_EQ(refused.Wait(), 2) << bad[0];
    std::string key = bad[0].substr(2);
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(refused.Stderr().find(key), std::string::npos) << refused.Stderr();
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "bad"));
  }
}

}  // namespace
}  // namespace velmont::e2e
