// `velmont --demo`: the window on the built-in simulated logger shows live data at once; without a
// display the program says how to get one instead of failing inside the window system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "E2eSupport.h"

namespace velmont::e2e {
namespace {

// Sets (or, with nullopt, removes) an environment variable for one test and puts it back after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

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

}  // namespace
}  // namespace velmont::e2e
