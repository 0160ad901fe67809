#pragma once
// The simulated logger behind `velmont --demo`: a pseudo-terminal fed in real time by the
// simulator library; the window opens its slave side as the serial port. (No Qt here: the
// simulator's configuration has a field that Qt's keywords would take over.)
#include <memory>
#include <string>

#include "PtyFeeder.h"

namespace velmont {

class DemoLogger {
 public:
  // Creates the terminal and starts feeding; an empty text, or the reason it failed.
  std::string Start();
  std::string PortName() const { return feeder_ ? feeder_->SlavePath() : std::string(); }

  // A lively default: three channels at 100 samples per second with different tones, a GPS fix
  // from the first second, the temperature now and then, the current UTC time.
  static sim::SimConfig DemoConfig();

 private:
  std::unique_ptr<sim::PtyFeeder> feeder_;
};

}  // namespace velmont
