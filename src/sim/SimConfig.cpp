/*
 * Derives the stream's byte rate and the line's capacity from a SimConfig, checks the
 * configuration against both, and converts between GPS seconds and civil date and time. Both
 * conversions pass through a day count since 1970-01-01, and the GPS epoch's day number is
 * computed once so the GPS functions only shift by it.
 */
#include "SimConfig.h"

#include <ctime>

namespace velmont::sim {
namespace {

constexpr int GpsBlockBytes = 1 + 76;
constexpr int ShiftBlockBytes = 1 + 2;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // January and February are counted at the end of the previous year, so the leap day comes last
  // and the month arithmetic below needs no leap-year test.
  y -= m <= 2;
  // Rounds toward minus infinity for negative years, where plain division would round toward zero.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Day number of 1980-01-06 counted from 1970-01-01; both GPS conversions below shift by it.
const std::int64_t GpsEpochDays = DaysFromCivil(1980, 1, 6);
constexpr std::int64_t UnixSecondsAtGpsEpoch = 315964800;  // 1980-01-06 00:00:00 UTC

}  // namespace

std::int64_t StreamBytesPerSecond(const SimConfig& config) {
  // Each instant is a marker byte plus four bytes per channel, and each second adds one GPS and
  // one shift block. With the defaults: 100 x (1 + 4 x 3) + 77 + 3 = 1380 bytes per second.
  return static_cast<std::int64_t>(config.sampleRate) * (1 + 4 * config.channels) + GpsBlockBytes +
         ShiftBlockBytes;
}

std::int64_t LineBytesPerSecond(int baud) {
  // Integer division drops any remainder: 460800 bit/s gives 46080 bytes per second.
  return baud / 10;
}

// The checks run in order and the first failure is returned, so the byte-rate check runs only once
// channels and rate are known to be in range.
std::string CheckConfig(const SimConfig& config) {
  if (config.channels < 1 || config.channels > 6) return "channels must be 1 to 6";
  if (config.sampleRate < 1 || config.sampleRate > 4000) return "rate must be 1 to 4000";
  if (config.gain < 1 || config.gain > 128) return "gain must be 1 to 128";
  if (config.baud < 300) return "baud must be at least 300";
  if (config.deviceNumber.size() < 3 || config.deviceNumber.size() > 5 ||
      config.deviceNumber.find_first_not_of("0123456789") != std::string::npos)
    return "device number must be 3 to 5 digits";
  if (config.leapSeconds < 0 || config.leapSeconds > 99) return "leap seconds must be 0 to 99";
  if (config.startGpsSeconds < 0) return "start must not be before the GPS epoch";
  if (config.gpsAfterSeconds < 0 || config.temperatureEvery < 0)
    return "--gps-after and the temperature interval must not be negative";
  if (static_cast<int>(config.signals.size()) < config.channels) return "a signal is missing for a channel";
  const std::int64_t need = StreamBytesPerSecond(config);
  const std::int64_t line = LineBytesPerSecond(config.baud);
  // Example: 6 channels at 4000 samples/s need 4000 x 25 + 80 = 100080 bytes/s, more than the
  // 46080 carried at 460800 bit/s, so the configuration is refused.
  if (need > line) {
    return "the stream needs " + std::to_string(need) + " bytes/s (" + std::to_string(config.sampleRate) +
           " x (1 + 4 x " + std::to_string(config.channels) + ") + 77 + 3) but " +
           std::to_string(config.baud) + " bit/s carries only " + std::to_string(line) +
           " bytes/s (10 bits per byte)";
  }
  return {};
}

std::int64_t GpsSecondsFromCivil(int year, int month, int day, int hour, int minute, int second) {
  return (DaysFromCivil(year, month, day) - GpsEpochDays) * SecondsPerDay + hour * 3600 + minute * 60 +
         second;
}

CivilTime CivilFromGpsSeconds(std::int64_t gpsSeconds) {
  std::int64_t days = gpsSeconds / SecondsPerDay;
  std::int64_t rest = gpsSeconds % SecondsPerDay;
  // C++ division truncates toward zero, so a time before the epoch leaves a negative remainder;
  // for -1, rest becomes SecondsPerDay - 1 and days becomes -1, the day before the epoch day.
  if (rest < 0) {
    rest += SecondsPerDay;
    days -= 1;
  }
  CivilTime t{};
  CivilFromDays(days + GpsEpochDays, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

std::int64_t GpsSecondsNow(int leapSeconds) {
  // Adding the leap seconds turns UTC into GPS time; the result has the system clock's one-second
  // resolution.
  return static_cast<std::int64_t>(std::time(nullptr)) - UnixSecondsAtGpsEpoch + leapSeconds;
}

}  // namespace velmont::sim
