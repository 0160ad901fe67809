#pragma once

namespace velmont {

// `velmont --headless --port P [settings]`: one acquisition without a window.
int RunHeadless(int argc, char** argv);

}  // namespace velmont
