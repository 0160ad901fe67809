#pragma once
// The simulated logger behind a pseudo-terminal: the slave side plays the serial port that the
// monitor opens; a thread writes the stream to the master side in real time at the configured baud
// rate. Used by velmont-sim --pty, by the window's --demo and by the tests.
//
//   velmont::sim::PtyFeeder feeder(config);   // creates the pty pair (throws on failure)
//   open(feeder.SlavePath()) ...              // the monitor's port
//   feeder.Start();  ...  feeder.Stop();      // Stop() is also run by the destructor
//
// The feeder keeps the slave side open itself, so that the port is a working line before and
// between the monitor's opens: the kernel holds what the monitor has not read yet (about 64 KiB)
// and the feeder queues up to one more second of the stream beyond that; when even that is full,
// the oldest whole blocks are dropped, as a device talking to a monitor that does not listen. When
// the stream ends (--seconds, or a sudden end) the feeder waits up to two seconds for the monitor to
// read what is queued, then closes both sides: the monitor's port sees the line hang up.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "SimConfig.h"

namespace velmont::sim {

class PtyFeeder {
 public:
  // Throws std::invalid_argument for an unusable configuration, std::system_error when no
  // pseudo-terminal can be created.
  explicit PtyFeeder(const SimConfig& config);
  ~PtyFeeder();
  PtyFeeder(const PtyFeeder&) = delete;
  PtyFeeder& operator=(const PtyFeeder&) = delete;

  const std::string& SlavePath() const { return slavePath_; }

  // Starts sending (once; a stopped feeder stays stopped).
  void Start();
  // Stops sending at once and closes the pseudo-terminal; waits for the thread. Idempotent.
  void Stop();
  // The stream is over (configured seconds sent, a sudden end, the line gone, or Stop()).
  bool Finished() const { return finished_.load(); }
  // Blocks until Finished().
  void Wait();

  std::uint64_t BytesWritten() const { return written_.load(); }
  std::uint64_t BytesDropped() const { return dropped_.load(); }

 private:
  void Run();
  void ClosePty();

  SimConfig config_;
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace velmont::sim
