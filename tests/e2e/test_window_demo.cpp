// `velmont --demo`: the window on the built-in simulated logger shows live data at once; without a
// display the program says how to get one instead of failing inside the window system.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "E2eSupport.h"

namespace velmont::e2e {
namespace {

TEST(WindowDemo, StartsOnTheSimulatedLoggerAndShowsLiveData) {
  TempDir dir;
  const std::filesystem::path picture = dir.Path() / "window.png";
  ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  ScopedEnv grab("VELMONT_GRAB", picture.string());
  ScopedEnv after("VELMONT_GRAB_AFTER_MS", "3500");
  Child velmont({VELMONT_EXE, "--demo"}, dir.Path());
  ASSERT_EQ(velmont.Wait(30000), 0) << velmont.Stderr();
  EXPECT_TRUE(std::filesystem::file_size(picture) > 0);
  // More than two seconds of 3 x 100 samples/s came in, without a framing error.
  std::smatch counts;
  const std::string err = velmont.Stderr();
  ASSERT_TRUE(std::regex_search(err, counts, std::regex("good blocks (\\d+), block errors (\\d+)"))) << err;
  EXPECT_GT(std::stoi(counts[1]), 200);
  EXPECT_EQ(std::stoi(counts[2]), 0);
}

TEST(WindowDemo, WithoutDisplaySaysHowToGetOne) {
  TempDir dir;
  ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
  ScopedEnv x11("DISPLAY", std::nullopt);
  ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  Child velmont({VELMONT_EXE, "--demo"}, dir.Path());
  EXPECT_EQ(velmont.Wait(10000), 2);
  EXPECT_NE(velmont.Stderr().find("xvfb-run -a velmont --demo"), std::string::npos) << velmont.Stderr();
}

// --help and --version answer wherever they run: no display, no port needed.
TEST(WindowDemo, HelpAndVersionWithoutDisplayPrintAndSucceed) {
  TempDir dir;
  ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
  ScopedEnv x11("DISPLAY", std::nullopt);
  ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  Child help({VELMONT_EXE, "--help"}, dir.Path());
  EXPECT_EQ(help.Wait(10000), 0);
  EXPECT_NE(help.Stdout().find("usage: velmont"), std::string::npos) << help.Stdout();
  EXPECT_NE(help.Stdout().find("--headless --port P"), std::string::npos);
  EXPECT_EQ(help.Stderr().find("no display"), std::string::npos) << help.Stderr();
  TempDir dir2;
  Child version({VELMONT_EXE, "--version"}, dir2.Path());
  EXPECT_EQ(version.Wait(10000), 0);
  EXPECT_TRUE(std::regex_search(version.Stdout(), std::regex("^velmont [0-9]+\\.[0-9]+")))
      << version.Stdout();
}

}  // namespace
}  // namespace velmont::e2e
