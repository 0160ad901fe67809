#pragma once
// A pseudo-terminal the test drives as the device: the monitor opens the slave as its serial port,
// the test writes the device's bytes to the master side.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "DeviceStream.h"

namespace velmont::e2e {

inline constexpr int kLineBytesPerSecond = 46080;  // 460800 bit/s, 10 bits per byte

class Pty {
 public:
  Pty() {
    char name[256];
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    name_ = name;
    // The monitor must not inherit the device's side: closing it here is then the hang-up.
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
  }
  ~Pty() {
    CloseMaster();
    ::close(slave_);
  }
  const std::string& SlaveName() const { return name_; }
  // Bytes written to the master that nobody has read from the slave yet.
  int Unread() const {
    int n = 0;
    ::ioctl(slave_, FIONREAD, &n);
    return n;
  }
  // Writes as fast as the monitor takes the bytes, far faster than any line carries them.
  void WriteAtOnce(const Bytes& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t w = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (w > 0) done += static_cast<std::size_t>(w);
    }
  }
  // Writes at the line rate: one chunk per millisecond.
  void WriteAtLineRate(const Bytes& bytes) {
    const std::size_t chunk = kLineBytesPerSecond / 1000;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      const std::size_t n = std::min(chunk, bytes.size() - at);
      for (std::size_t done = 0; done < n;) {
        const ssize_t w = ::write(master_, bytes.data() + at + done, n - done);
        if (w > 0) done += static_cast<std::size_t>(w);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Writes at the line rate on absolute deadlines (10 ms of line at a time), so that the bytes keep
  // the line's pace however long each write and sleep take. Gives up when `stop` is set (the
  // monitor is gone and reads no more).
  void WritePaced(const Bytes& bytes, const std::atomic<bool>& stop) {
    constexpr std::size_t kTick = kLineBytesPerSecond / 100;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0, tick = 0; at < bytes.size() && !stop; at += kTick, ++tick) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * tick));
      const std::size_t n = std::min(kTick, bytes.size() - at);
      for (std::size_t done = 0; done < n && !stop;) {
        const ssize_t w = ::write(master_, bytes.data() + at + done, n - done);
        if (w > 0)
          done += static_cast<std::size_t>(w);
        else
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
  void CloseMaster() {
    if (master_ != -1) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

}  // namespace velmont::e2e
