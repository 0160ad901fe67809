// velmont: the monitor window, the demo on the simulated logger, or the headless monitor.
#include <cstdio>
#include <cstring>

#include "HeadlessMain.h"
#include "HeadlessOptions.h"
#include "WindowMain.h"

namespace {

// Printed ahead of HeadlessUsage for --help, so the two together make the full help text.
constexpr const char* WindowUsage =
    "usage: velmont                 the monitor window; lists the free serial ports\n"
    "       velmont PORT            the window, START pressed at once on PORT (e.g. /dev/ttyUSB0)\n"
    "       velmont --demo          the window on a built-in simulated logger, START pressed\n"
    "       velmont --headless --port P [settings]\n"
    "                               one acquisition without any window, until STOP (SIGINT, SIGTERM)\n"
    "       velmont --help | --version\n\n";

// Looks for an exact match anywhere after the program name. A null shortOption means the option
// has no short form.
bool Asks(int argc, char** argv, const char* option, const char* shortOption) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], option) == 0 ||
        (shortOption != nullptr && std::strcmp(argv[i], shortOption) == 0))
      return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before anything needs a display or a port.
  if (Asks(argc, argv, "--help", "-h")) {
    std::printf("%s%s", WindowUsage, velmont::HeadlessUsage);
    return 0;
  }
  if (Asks(argc, argv, "--version", nullptr)) {
    std::printf("velmont %s\n", VELMONT_VERSION);
    return 0;
  }
  // Help and version are checked first, so "--headless --help" prints the help instead of running.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) return velmont::RunHeadless(argc, argv);
  }
  // --demo counts only as the first argument: "velmont PORT --demo" opens the normal window.
  const bool demo = argc >= 2 && std::strcmp(argv[1], "--demo") == 0;
  return velmont::RunWindow(argc, argv, demo);
}
