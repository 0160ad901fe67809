/*
 * Builds the two-sentence GPS block text laid out in the header. The first sentence carries the
 * seconds of the day or a temperature, and the second carries the UTC time, date, leap seconds and
 * satellite count. Each sentence ends with its own checksum, taken over the sentence after its
 * leading '>'.
 */
#include "GpsSentence.h"

#include <algorithm>
#include <cstdio>

#include "SimConfig.h"

namespace velmont::sim {
namespace {

// These fixed fields are copied verbatim, and their lengths hold every later field at its
// position.
constexpr std::string_view PositionFields = "+5200000+0130000000000012";  // positions 10-34
constexpr std::string_view FixFields = "510";                             // positions 50-52
constexpr std::string_view TrailFields = "100000";                        // positions 66-71

std::string TwoDigits(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v % 100);
  return b;
}

}  // namespace

std::string GpsChecksumHex(std::string_view stretch) {
  // Starting from 0x3E folds the leading '>' into the sum, although the stretch passed in starts
  // after it.
  std::uint8_t sum = 0x3E;
  for (char c : stretch) sum ^= static_cast<std::uint8_t>(c);
  static constexpr char Hex[] = "0123456789ABCDEF";
  // The high nibble comes first; for example, a sum of 0x4A gives "4A".
  return {Hex[sum >> 4], Hex[sum & 0x0F]};
}

std::string BuildGpsText(const GpsSentenceInput& in) {
  // Taking the remainder twice keeps a negative GPS second inside 0..86399; for example, -1
  // becomes 86399.
  const std::int64_t secondsOfDay = ((in.gpsSeconds % SecondsPerDay) + SecondsPerDay) % SecondsPerDay;
  const CivilTime utc = CivilFromGpsSeconds(in.gpsSeconds - in.leapSeconds);

  char field[16];
  std::string first = in.temperatureSentence ? ">RPT" : ">RPV";
  if (in.temperatureSentence) {
    // The clamp keeps the "%+05.1f" form to five characters; for example, 7.0 prints as "+07.0".
    const double t = std::clamp(in.temperatureCelsius, -99.9, 99.9);
    std::snprintf(field, sizeof field, "%+05.1f", t);
  } else {
    std::snprintf(field, sizeof field, "%05lld", static_cast<long long>(secondsOfDay));
  }
  first += field;
  first += PositionFields;
  first += ";*";
  // The checksum covers everything after the leading '>' up to and including ";*", which is
  // positions 2-36.
  first += GpsChecksumHex(std::string_view(first).substr(1));
  first += "<";

  std::string second = in.badTag ? ">RXX" : ">RTM";
  second += TwoDigits(utc.hour) + TwoDigits(utc.minute) + TwoDigits(utc.second);
  second += FixFields;
  second += TwoDigits(utc.day) + TwoDigits(utc.month);
  // The year is kept to four digits so that the date field stays eight characters long.
  std::snprintf(field, sizeof field, "%04d", utc.year % 10000);
  second += field;
  second += TwoDigits(in.leapSeconds);
  second += "1";
  // The satellite count is clamped to 0..99 so that it fits its two-digit field.
  second += TwoDigits(std::clamp(in.satellites, 0, 99));
  second += TrailFields;
  second += ";*";
  second += GpsChecksumHex(std::string_view(second).substr(1));
  second += "<";
  return first + second;
}

}  // namespace velmont::sim
