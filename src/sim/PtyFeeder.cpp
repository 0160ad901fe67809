#include "PtyFeeder.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "PacedFeed.h"
#include "StreamGenerator.h"

namespace velmont::sim {
namespace {

bool IsMarker(std::uint8_t b) {
  return b >= 0x80;
}

// Writes to the non-blocking master side. Bytes the pty does not take at once wait in a queue; a
// partly written block is always completed before anything is dropped, and drops take whole blocks
// (from one marker to another), so the monitor never sees a block that was cut by the feeder.
class PtySink : public ByteSink {
 public:
  PtySink(int master, std::size_t queueLimit, std::atomic<std::uint64_t>& written,
          std::atomic<std::uint64_t>& dropped)
      : master_(master), limit_(queueLimit), written_(written), dropped_(dropped) {}

  bool Write(const std::uint8_t* data, std::size_t count) override {
    queue_.insert(queue_.end(), data, data + count);
    if (!Drain()) return false;
    if (queue_.size() > limit_) DropOldestBlocks();
    return true;
  }

  bool Drain() {
    std::size_t done = 0;
    while (done < queue_.size()) {
      const ssize_t n = ::write(master_, queue_.data() + done, queue_.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) break;
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    written_ += done;
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(done));
    return true;
  }

  bool Empty() const { return queue_.empty(); }

 private:
  void DropOldestBlocks() {
    const auto first = std::find_if(queue_.begin(), queue_.end(), IsMarker);
    const auto keepFrom = queue_.end() - static_cast<std::ptrdiff_t>(limit_ / 2);
    const auto next = std::find_if(std::max(first, keepFrom), queue_.end(), IsMarker);
    dropped_ += static_cast<std::uint64_t>(next - first);
    queue_.erase(first, next);
  }

  int master_;
  std::size_t limit_;
  std::atomic<std::uint64_t>& written_;
  std::atomic<std::uint64_t>& dropped_;
  std::vector<std::uint8_t> queue_;
};

}  // namespace

PtyFeeder::PtyFeeder(const SimConfig& config) : config_(config) {
  if (std::string why = CheckConfig(config_); !why.empty()) throw std::invalid_argument(why);
  char name[256] = {};
  termios raw{};
  cfmakeraw(&raw);
  if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0)
    throw std::system_error(errno, std::generic_category(), "openpty");
  slavePath_ = name;
  for (int fd : {master_, slave_}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyFeeder::~PtyFeeder() {
  Stop();
}

void PtyFeeder::Start() {
  if (thread_.joinable() || stop_) return;
  thread_ = std::thread([this] { Run(); });
}

void PtyFeeder::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  ClosePty();
  finished_ = true;
}

void PtyFeeder::Wait() {
  if (thread_.joinable()) thread_.join();
}

void PtyFeeder::ClosePty() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
}

void PtyFeeder::Run() {
  StreamGenerator generator(config_);
  PtySink sink(master_, static_cast<std::size_t>(LineBytesPerSecond(config_.baud)), written_, dropped_);
  const bool lineOk = RunPaced(generator, sink, stop_);
  // Let the monitor read what is still queued before the line goes down. Bytes written to the
  // master reach the slave's input queue a moment later (the kernel pushes them from a work queue),
  // so the queue only counts as read once it has stayed empty for a while after the last write.
  using SteadyClock = std::chrono::steady_clock;
  const auto giveUp = SteadyClock::now() + std::chrono::seconds(2);
  auto settledAt = SteadyClock::now() + std::chrono::milliseconds(100);
  while (lineOk && !stop_ && SteadyClock::now() < giveUp) {
    if (!sink.Empty()) {
      if (!sink.Drain()) break;
      settledAt = SteadyClock::now() + std::chrono::milliseconds(100);
    }
    int unread = 0;
    if (::ioctl(slave_, TIOCINQ, &unread) != 0) break;
    if (unread > 0) settledAt = SteadyClock::now() + std::chrono::milliseconds(100);
    if (sink.Empty() && unread == 0 && SteadyClock::now() >= settledAt) break;
    ::usleep(10000);
  }
  ClosePty();
  finished_ = true;
}

}  // namespace velmont::sim
