#include "DemoLogger.h"

#include <chrono>
#include <exception>

namespace velmont {

sim::SimConfig DemoLogger::DemoConfig() {
  sim::SimConfig config;
  config.channels = 3;
  config.sampleRate = 100;
  config.gain = 16;
  config.baud = 460800;
  config.deviceNumber = "042";
  config.temperatureEvery = 10;
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto today = floor<days>(now);
  const year_month_day date{today};
  const hh_mm_ss time{now - today};
  config.startGpsSeconds =
      sim::GpsSecondsFromCivil(
          static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count())) +
      config.leapSeconds;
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
