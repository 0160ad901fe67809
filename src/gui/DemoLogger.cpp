#include "DemoLogger.h"

#include <exception>

namespace velmont {

sim::SimConfig DemoLogger::DemoConfig() {
  sim::SimConfig config;
  config.channels = 3;
  config.sampleRate = 100;
  config.gain = 16;
  config.baud = 460800;
  config.deviceNumber = "042";
  // The monitor reads a temperature sentence's value as the GPS seconds too, so each one away from
  // the first screen counts as two second errors; the demo sends it at once (inside the first screen,
  // where the seconds check is not yet made) and then once an hour.
  config.temperatureEvery = 3600;
  config.startGpsSeconds = sim::GpsSecondsNow(config.leapSeconds);
  config.signals[0] = {0.0, 1.0, 400000.0, 2000.0};
  config.signals[1] = {150000.0, 3.0, 120000.0, 800.0};
  config.signals[2] = {-80000.0, 0.5, 900000.0, 5000.0};
  return config;
}

std::string DemoLogger::Start() {
  try {
    feeder_ = std::make_unique<sim::PtyFeeder>(DemoConfig());
    feeder_->Start();
  } catch (const std::exception& e) {
    feeder_.reset();
    return e.what();
  }
  return {};
}

}  // namespace velmont
