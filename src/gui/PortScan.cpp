/*
 * Lists the /dev entries whose names are a known prefix followed only by digits, sorts them with
 * NaturalLess and returns their full paths. ComPortAvailable probes one path: open, a non-blocking
 * exclusive flock, then a request for its terminal attributes.
 */
#include "PortScan.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace velmont {

namespace {
constexpr std::array<std::string_view, 6> kPrefixes = {"ttyS",   "ttyUSB",   "ttyACM",
                                                       "ttyAMA", "ttyXRUSB", "rfcomm"};

bool IsCandidate(const std::string& name) {
  return std::any_of(kPrefixes.begin(), kPrefixes.end(), [&](std::string_view p) {
    // The name must be longer than the prefix and digits only after it, so "ttyS" alone or
    // "ttyS0a" is rejected.
    return name.size() > p.size() && name.compare(0, p.size(), p) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(p.size()), name.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
  });
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    if (da && db) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      const std::string_view na = std::string_view(a).substr(i, ei - i);
      const std::string_view nb = std::string_view(b).substr(j, ej - j);
      // Leading zeros are stripped, so runs compare by length and then by digits: "7" is shorter
      // than "10" and so less. "01" and "1" compare equal and the scan goes on.
      const auto strip = [](std::string_view n) {
        return n.substr(std::min(n.find_first_not_of('0'), n.size()));
      };
      const std::string_view sa = strip(na), sb = strip(nb);
      if (sa.size() != sb.size()) return sa.size() < sb.size();
      if (sa != sb) return sa < sb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // When one string runs out, the one with fewer characters left is less: "ttyS1" < "ttyS1a".
  // Equal strings, or ones differing only in leading zeros, are not less either way.
  return a.size() - i < b.size() - j;
}

std::vector<std::string> SystemPortLister::Candidates() const {
  std::vector<std::string> names;
  std::error_code ec;
  // A failure to open /dev is reported through ec and leaves the list empty.
  for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
    const std::string name = entry.path().filename().string();
    if (IsCandidate(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const auto& n : names) paths.push_back("/dev/" + n);
  return paths;
}

bool ComPortAvailable(const std::string& path) {
  // A ttyS slot without a UART behind it fails at once (EIO), so absent ports cost nothing.
  // Non-blocking, so that a modem line waiting for carrier cannot hold the scan up; no controlling
  // terminal, so that probing never changes the session.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // LOCK_NB makes the lock fail at once when another open file description holds a lock on the
  // device.
  bool available = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (available) {
    termios attributes{};
    available = ::tcgetattr(fd, &attributes) == 0;  // a terminal device, and one that answers
  }
  ::close(fd);  // also releases the lock
  return available;
}

}  // namespace velmont
