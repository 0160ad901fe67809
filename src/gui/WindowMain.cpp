#include "WindowMain.h"

#include <cstdio>

namespace velmont {

int RunWindow(int, char**, bool) {
  std::fputs("velmont: the window is not built yet; use --headless\n", stderr);
  return 2;
}

}  // namespace velmont
