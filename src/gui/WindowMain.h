#pragma once

namespace velmont {

// The monitor window: `velmont` and `velmont PORT`; with demo set, the window on the simulated logger.
int RunWindow(int argc, char** argv, bool demo);

}  // namespace velmont
