#include "HeadlessMain.h"

#include <cstdio>

namespace velmont {

int RunHeadless(int, char**) {
  std::fputs("velmont: headless mode is not built yet\n", stderr);
  return 2;
}

}  // namespace velmont
