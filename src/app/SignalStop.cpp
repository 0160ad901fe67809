#include "SignalStop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace velmont {

namespace {

// A hang-up of the controlling terminal (the session closed) is a STOP too: the recording is
// finished, never cut.
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The pipe's ends; set once before the handlers are installed and only read in the handler.
int g_signalPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

void IgnoreWriteSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
  ::sigaction(SIGXFSZ, &action, nullptr);
}

SignalStop::SignalStop(QObject* parent) : QObject(parent) {
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalStop::OnSignalled);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : StopSignals) ::sigaction(signal, &action, nullptr);
}

SignalStop::~SignalStop() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int signal : StopSignals) ::sigaction(signal, &action, nullptr);
  notifier_.reset();
  for (int& fd : g_signalPipe) {
    if (fd != -1) ::close(fd);
    fd = -1;
  }
}

void SignalStop::OnSignalled() {
  char buffer[64];
  while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
  }
  emit stopRequested();
}

}  // namespace velmont
