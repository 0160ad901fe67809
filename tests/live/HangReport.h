#pragma once
// A test that hangs inside a peer or a system call shows nothing before ctest kills it. This
// listener watches each test: past its limit it prints every thread's stack (gdb, when the machine
// has it) to standard error and aborts, so the run says where it stood.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace velmont::live {

class HangReport : public ::testing::EmptyTestEventListener {
 public:
  explicit HangReport(std::chrono::seconds limit);
  ~HangReport() override;

  void OnTestStart(const ::testing::TestInfo& test) override;
  void OnTestEnd(const ::testing::TestInfo& test) override;

 private:
  void Watch();

  std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string running_;  // empty between tests
  std::uint64_t started_ = 0;
  bool quit_ = false;
  std::thread watcher_;
};

}  // namespace velmont::live
