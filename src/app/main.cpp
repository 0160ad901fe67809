// velmont: the monitor window, the demo on the simulated logger, or the headless monitor.
#include <cstring>

#include "HeadlessMain.h"
#include "SignalStop.h"
#include "WindowMain.h"

int main(int argc, char** argv) {
  velmont::IgnoreWriteSignals();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) return velmont::RunHeadless(argc, argv);
  }
  const bool demo = argc >= 2 && std::strcmp(argv[1], "--demo") == 0;
  return velmont::RunWindow(argc, argv, demo);
}
