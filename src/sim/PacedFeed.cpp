/*
 * Drives a StreamGenerator into a ByteSink, either paced to line time or as fast as possible.
 * RunPaced wakes on an absolute monotonic deadline every tick, asks a LineSchedule for the bytes
 * complete at the elapsed time, and writes them. RunUnpaced gathers whole seconds in a buffer and
 * flushes it in large writes. Both end on the stop flag, at the end of the stream, or when the
 * sink refuses.
 */
#include "PacedFeed.h"

#include <unistd.h>
#include <cerrno>
#include <ctime>
#include <vector>

#include "LineSchedule.h"

namespace velmont::sim {
namespace {

constexpr long NanosPerSecond = 1000000000L;

double Seconds(const timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Moves whole seconds out of tv_nsec; for example, 0.995 s plus 10 ms becomes 1 s and 5000000 ns.
void AddNanos(timespec& t, long nanos) {
  t.tv_nsec += nanos;
  while (t.tv_nsec >= NanosPerSecond) {
    t.tv_nsec -= NanosPerSecond;
    ++t.tv_sec;
  }
}

}  // namespace

bool FdSink::Write(const std::uint8_t* data, std::size_t count) {
  // Loops over short writes until every byte is out. An interrupted write is retried, and any
  // other error is kept for LastError and ends the sending.
  while (count > 0) {
    const ssize_t n = ::write(fd_, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool RunPaced(StreamGenerator& generator, ByteSink& sink, const std::atomic<bool>& stop) {
  LineSchedule schedule(generator);
  std::vector<std::uint8_t> chunk;
  timespec start{}, deadline{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  deadline = start;
  while (!stop.load(std::memory_order_relaxed)) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    chunk.clear();
    // The seconds elapsed since start are the schedule's clock, so the line model, not the moment
    // the loop happened to wake, decides when each byte is released.
    schedule.Take(Seconds(now) - Seconds(start), chunk);
    if (!chunk.empty() && !sink.Write(chunk.data(), chunk.size())) return false;
    if (schedule.Done()) return true;
    // The deadline advances by a fixed tick from the previous deadline, not from now, so the
    // wake-ups do not drift.
    AddNanos(deadline, PaceTickMs * 1000000L);
    // After a stall (a suspended process, an overloaded machine) catch up at once, then keep the
    // 10 ms rhythm from now on rather than sending a burst of ticks.
    if (Seconds(now) - Seconds(deadline) > 0.1) deadline = now;
    // Because the sleep is to an absolute deadline, an interrupted sleep simply waits again for
    // the same moment.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
  }
  // A stop request ends the run as a success, not as a sink failure.
  return true;
}

bool RunUnpaced(StreamGenerator& generator, ByteSink& sink, const std::atomic<bool>& stop) {
  constexpr std::size_t FlushBytes = 1 << 20;
  std::vector<std::uint8_t> buffer;
  buffer.reserve(FlushBytes * 2);
  generator.Preamble(buffer);
  while (!stop.load(std::memory_order_relaxed) && generator.AppendSecond(buffer)) {
    // Bytes build up over several seconds and go out once at least 1 MiB has gathered, so the sink
    // sees few large writes.
    if (buffer.size() >= FlushBytes) {
      if (!sink.Write(buffer.data(), buffer.size())) return false;
      buffer.clear();
    }
  }
  // Whatever is left after the last second is written out, and an empty remainder counts as
  // success.
  return buffer.empty() || sink.Write(buffer.data(), buffer.size());
}

}  // namespace velmont::sim
