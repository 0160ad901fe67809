#pragma once
// The ports offered at start-up: the serial devices the system lists, each probed by an exclusive
// open; a port that another program holds is left out.
#include <memory>
#include <string>
#include <vector>

namespace velmont {

class PortLister {
 public:
  virtual ~PortLister() = default;
  // Candidate device paths, in the order the list shows them.
  virtual std::vector<std::string> Candidates() const = 0;
};

// /dev/ttyS*, ttyUSB*, ttyACM*, ttyAMA*, ttyXRUSB*, rfcomm* that exist, in name order with the
// numbers compared as numbers (ttyS2 before ttyS10).
class SystemPortLister final : public PortLister {
 public:
  std::vector<std::string> Candidates() const override;
};

// "a2" < "a10": runs of digits compare by value.
bool NaturalLess(const std::string& a, const std::string& b);

// True when the port can be opened now, exclusively: another program holding it (an flock on the
// device, or the exclusive mode of the terminal) makes it unavailable. The port is closed again.
bool ComPortAvailable(const std::string& path);

}  // namespace velmont
