#include "StreamLoop.h"

namespace velmont {

StreamLoop::StreamLoop(AcquisitionState& s, View& v) : s_(s), v_(v) {}
void StreamLoop::Connect2Vorn() {}
void StreamLoop::Feed(const std::uint8_t*, std::size_t) {}
void StreamLoop::Finish() { ended_ = true; }
void StreamLoop::Resume() { pauseMs_ = 0; }

}  // namespace velmont
