// The headless monitor's refusals: a port that cannot be opened, arguments it cannot use.
#include <gtest/gtest.h>

#include "CaseName.h"
#include "E2eSupport.h"

namespace velmont::e2e {
namespace {

// The port path names an entry in the fresh temp directory that is never created, so the open
// fails with "No such file or directory", and both stderr and the last event must carry that
// reason.
TEST(HeadlessFailures, APortThatCannotBeOpenedFailsWithOneLineAndLeavesNoFile) {
  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);
  Child child(HeadlessArgs((tmp.Path() / "no-such-tty").string(), run), tmp.Path());
  EXPECT_NE(child.Wait(), 0);
  const auto lines = Lines(child.Stderr());
  ASSERT_EQ(lines.size(), 1u) << child.Stderr();
  EXPECT_NE(lines[0].find("no-such-tty"), std::string::npos);
  EXPECT_NE(lines[0].find("No such file or directory"), std::string::npos);
  // The run directory must stay empty, so neither the recording nor the error and shift lists may
  // exist when the port never opened.
  EXPECT_TRUE(ReadDirectory(run).empty()) << "files were created for a port that never opened";
  // The window is idle again and says why in red.
  const auto events = Lines(child.Stdout());
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], R"({"control": "StatusBar", "colour": "#FF0000"})");
  EXPECT_NE(events.back().find("No such file or directory"), std::string::npos);
}

// The --dir path is never created inside the temp directory. This is a failed run (status 1, one
// stderr line), not the usage error (status 2) of the argument table below.
TEST(HeadlessFailures, ADirectoryThatDoesNotExistFailsBeforeStart) {
  TempDir tmp;
  Child child({VELMONT_EXE, "--headless", "--port", "-", "--dir", (tmp.Path() / "missing").string()},
              tmp.Path());
  EXPECT_EQ(child.Wait(), 1);
  EXPECT_EQ(Lines(child.Stderr()).size(), 1u) << child.Stderr();
}

// One refused invocation: why is streamed with each failed expectation, and args are appended
// after "--headless".
struct BadArgs {
  const char* name;
  const char* why;
  std::vector<std::string> args;
};

class HeadlessBadArguments : public ::testing::TestWithParam<BadArgs> {};

// Every row must end with status 2 and the usage line on stderr. The child runs in the temp
// directory itself, so exactly two entries there means the refusal wrote no files of its own
// beside the captured outputs.
TEST_P(HeadlessBadArguments, ExitWithUsageAndStatus2) {
  TempDir tmp;
  std::vector<std::string> args = {VELMONT_EXE, "--headless"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  Child child(args, tmp.Path());
  EXPECT_EQ(child.Wait(), 2) << GetParam().why;
  EXPECT_NE(child.Stderr().find("usage: velmont --headless --port P"), std::string::npos) << GetParam().why;
  EXPECT_TRUE(ReadDirectory(tmp.Path()).size() == 2u) << "only the captured outputs may exist";
}

// Apart from NoPort and PortWithoutValue, each row gives "--port -" and then one faulty option, so
// that option alone is what gets refused.
INSTANTIATE_TEST_SUITE_P(
    Table, HeadlessBadArguments,
    ::testing::Values(
        BadArgs{"NoPort", "no port", {}}, BadArgs{"PortWithoutValue", "port without a value", {"--port"}},
        BadArgs{"UnknownOption", "unknown option", {"--port", "-", "--colour"}},
        BadArgs{"SevenChannels", "seven channels do not fit a block", {"--port", "-", "--channels", "7"}},
        BadArgs{"ZeroRate", "zero samples per second", {"--port", "-", "--rate", "0"}},
        BadArgs{"RateAbove4000", "rate above 4000", {"--port", "-", "--rate", "4001"}},
        BadArgs{"GainNotInteger", "gain is not an integer", {"--port", "-", "--gain", "x"}},
        BadArgs{
            "TrailingBlank", "trailing blank refused as the box does", {"--port", "-", "--baud", "460800 "}},
        BadArgs{"ZeroScreenSeconds", "screen of zero seconds", {"--port", "-", "--screen-seconds", "0"}},
        BadArgs{"StartTimeWithoutSeconds",
                "start time without seconds",
                {"--port", "-", "--start-time", "2026-06-24 15:40"}},
        BadArgs{"NoSuchDate", "no such date", {"--port", "-", "--start-time", "2026-02-30 10:00:00"}},
        BadArgs{"PlotSizeWithoutHeight", "plot size without height", {"--port", "-", "--plot-size", "990"}}),
    testing::CaseName());

}  // namespace
}  // namespace velmont::e2e
