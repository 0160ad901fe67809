// The simulated logger on a real pseudo-terminal: what arrives at the slave side is the generated
// stream byte for byte, paced as the line carries it; stopping hangs the line up.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "PtyFeeder.h"
#include "SimTestUtil.h"

namespace velmont {
namespace {

using Clock = std::chrono::steady_clock;

struct Received {
  std::vector<std::uint8_t> bytes;
  Clock::time_point first, last;
  bool hungUp = false;
};

// Reads the slave side until the line hangs up or `limit` has passed.
Received ReadSlave(int fd, std::chrono::seconds limit) {
  Received r;
  const auto giveUp = Clock::now() + limit;
  std::uint8_t buffer[4096];
  while (Clock::now() < giveUp) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      r.hungUp = true;  // EIO or end of file: the master side is closed
      break;
    }
    if (r.bytes.empty()) r.first = Clock::now();
    r.last = Clock::now();
    r.bytes.insert(r.bytes.end(), buffer, buffer + n);
  }
  return r;
}

TEST(SimPty, NSecondsOfStreamArriveWholeInNSecondsAt115200) {
  sim::SimConfig config = testing::SmallConfig(3, 100, 3);
  config.baud = 115200;
  sim::PtyFeeder feeder(config);
  const int fd = ::open(feeder.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << feeder.SlavePath();
  EXPECT_TRUE(::isatty(fd));
  feeder.Start();
  const Received r = ReadSlave(fd, std::chrono::seconds(15));
  ::close(fd);

  const auto g = testing::Generate(config);
  std::vector<std::uint8_t> expected = g.preamble;
  expected.insert(expected.end(), g.bytes.begin(), g.bytes.end());
  // No byte changed by the terminal, none lost, none added.
  ASSERT_EQ(r.bytes.size(), expected.size());
  const auto diff = std::mismatch(r.bytes.begin(), r.bytes.end(), expected.begin());
  EXPECT_TRUE(diff.first == r.bytes.end()) << "first difference at byte " << (diff.first - r.bytes.begin());
  EXPECT_TRUE(r.hungUp);
  // The last block of the third second leaves 2.99 s after the first second mark (the preamble takes
  // about 30 ms of the line before it). A generous bound; the measured figure goes to the notes.
  const double took = std::chrono::duration<double>(r.last - r.first).count();
  RecordProperty("seconds_for_3_seconds_of_stream", std::to_string(took));
  std::printf("3 s of stream at 115200 bit/s arrived in %.3f s\n", took);
  EXPECT_GT(took, 2.7);
  EXPECT_LT(took, 3.6);
}

TEST(SimPty, StopEndsTheStreamAtOnceAndHangsTheLineUp) {
  sim::SimConfig config = testing::SmallConfig(6, 1000, 1000);
  sim::PtyFeeder feeder(config);
  const int fd = ::open(feeder.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  feeder.Start();
  ::usleep(300000);
  const auto before = Clock::now();
  feeder.Stop();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - before).count(), 0.5);
  EXPECT_TRUE(feeder.Finished());
  EXPECT_GT(feeder.BytesWritten(), 0u);
  const Received r = ReadSlave(fd, std::chrono::seconds(5));
  EXPECT_TRUE(r.hungUp);
  ::close(fd);
  feeder.Stop();  // a second stop does nothing
}

TEST(SimPty, AnUnusableConfigurationIsRefusedBeforeAnyTerminalIsMade) {
  sim::SimConfig config = testing::SmallConfig(6, 4000, 1);
  EXPECT_THROW(sim::PtyFeeder{config}, std::invalid_argument);
}

}  // namespace
}  // namespace velmont
