/*
 * A headless X display for GUI tests: Xvfb starts on a free display whose number it writes to a
 * pipe, and openbox can run on it, counted as ready once xprop sees its root window property. Run
 * executes a shell command against the display and returns its output; Capture saves the root
 * window as PNG through import and loads it as RGB32; CountColour counts matching pixels. Helper
 * processes run with standard streams on /dev/null and are stopped window manager first, then
 * server.
 */
#include "XScreen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace velmont::e2e {

namespace {

constexpr int StartTimeoutMs = 15000;

}  // namespace

pid_t SpawnQuiet(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env = environment;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);  // the first of a name counts
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp searches PATH for args[0], so bare program names work.
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0] + " (scripts/setup.sh installs it)");
  return pid;
}

void StopProcess(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // SIGTERM, up to about 3 s of 10 ms polls, then SIGKILL and a blocking wait; pid becomes -1 so a
  // second call does nothing.
  for (int waited = 0; waited < 3000; waited += 10) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

XScreen::XScreen(int width, int height, bool windowManager) {
  // Xvfb writes the number of the display it found free to this pipe once it accepts clients.
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  try {
    server_ = SpawnQuiet(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"});
  } catch (...) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw;
  }
  ::close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // One character per poll, each waiting up to 15 s; a newline, end of file or time-out ends the
  // number.
  while (::poll(&p, 1, StartTimeoutMs) > 0) {
    char c = 0;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    StopProcess(server_);
    throw std::runtime_error("Xvfb gave no display");
  }
  display_ = ":" + number;
  if (!windowManager) return;
  // DISPLAY goes ahead of the inherited environment, so it wins over any DISPLAY already set.
  windowManager_ = SpawnQuiet({"openbox"}, {"DISPLAY=" + display_});
  // The window manager is up once it has announced itself on the root window.
  for (int waited = 0; waited < StartTimeoutMs; waited += 100) {
    if (Run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  StopProcess(windowManager_);
  StopProcess(server_);
  throw std::runtime_error("openbox did not come up");
}

XScreen::~XScreen() {
  StopProcess(windowManager_);
  StopProcess(server_);
}

std::string XScreen::Run(const std::string& command) const {
  // stderr is discarded; the result is stdout only, empty if popen fails.
  const std::string line = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
  std::string out;
  if (FILE* pipe = ::popen(line.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

QImage XScreen::Capture() const {
  // mkstemp only reserves a unique name; import writes name + ".png", and both files are removed.
  char name[] = "/tmp/velmont-screen-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return {};
  ::close(fd);
  const std::string file = std::string(name) + ".png";
  Run("import -window root png:" + file);
  QImage image(QString::fromStdString(file));
  std::filesystem::remove(name);
  std::filesystem::remove(file);
  // A fixed format lets CountColour compare pixel() values the same way whatever the PNG held.
  return image.convertToFormat(QImage::Format_RGB32);
}

int CountColour(const QImage& image, QRgb colour, const QRect& area) {
  // Clipping to the image keeps pixel() in range; an area wholly outside the image counts 0.
  const QRect inside = area.intersected(image.rect());
  int count = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) ++count;
  return count;
}

}  // namespace velmont::e2e
