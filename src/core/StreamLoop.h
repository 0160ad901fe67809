#pragma once
// The stream loop as a resumable push parser: the driver feeds it the bytes the port delivered,
// in arrival order, and it frames them into blocks exactly as the device sends them, calling the
// decoders and writing the window through the View. It never touches the port itself.
#include <cstddef>
#include <cstdint>

#include "AcquisitionState.h"
#include "View.h"

namespace velmont {

class StreamLoop {
 public:
  StreamLoop(AcquisitionState& s, View& v);

  // Connect2Vorn after the driver opened the port: status "waiting", the requested files,
  // StopRequested cleared; then the loop looks for the first marker in the bytes fed.
  void Connect2Vorn();

  // Bytes delivered by the port. Processes as far as they allow; the rest waits inside, as it would
  // wait in the port's input queue. May throw IoError (the driver then ends the acquisition).
  void Feed(const std::uint8_t* data, std::size_t count);

  // The stop request has come (StopRequested is set): processes up to the point where the loop
  // sees it, abandons the block in progress, finishes the recording. May throw IoError.
  void Finish();

  bool Ended() const { return ended_; }

  // A fixed pause the loop asks for (1000 ms after a header block): while it lasts the driver
  // keeps feeding but nothing is processed; the driver calls Resume() when it is over.
  int PauseRequestedMs() const { return pauseMs_; }
  void Resume();

 private:
  AcquisitionState& s_;
  View& v_;
  bool ended_ = false;
  int pauseMs_ = 0;
};

}  // namespace velmont
