#pragma once
// Sends the stream in real time: wakes every 10 ms of line time on an absolute deadline and writes
// the blocks that the line has completed by then.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "StreamGenerator.h"

namespace velmont::sim {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False when the receiver is gone and sending should end.
  virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
};

// A file descriptor written with blocking writes (a file, a pipe, standard output).
class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool Write(const std::uint8_t* data, std::size_t count) override;
  int LastError() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

inline constexpr int PaceTickMs = 10;

// Runs until the stream is over or `stop` is set. Returns false when the sink gave up.
bool RunPaced(StreamGenerator& generator, ByteSink& sink, const std::atomic<bool>& stop);

// Writes the whole stream as fast as possible; false when the sink gave up.
bool RunUnpaced(StreamGenerator& generator, ByteSink& sink, const std::atomic<bool>& stop);

}  // namespace velmont::sim
