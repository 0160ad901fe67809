// velmont-sim: the simulated logger.
#include <cstdio>

int main() {
  std::fputs("velmont-sim: not built yet\n", stderr);
  return 2;
}
