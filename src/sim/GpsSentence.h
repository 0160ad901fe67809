#pragma once
// The device's GPS block text: two sentences of 38 characters each, 76 in all.
//
// pos    width  content
//  1- 4    4    ">RPV" (another tag: the first sentence carries the temperature at 5-9)
//  5- 9    5    GPS seconds of the day, 00000..86399 (or the temperature, e.g. "+23.5")
// 10-34   25    position fields, not interpreted by the monitor
// 35-36    2    ";*"
// 37-38    2    checksum: 0x3E XOR the bytes of positions 2-36, two upper-case hex digits
// 39       1    "<"
// 40-43    4    ">RTM"
// 44-49    6    UTC hhmmss (GPS seconds less the leap seconds)
// 50-52    3    fix fields
// 53-60    8    UTC date DDMMYYYY
// 61-62    2    GPS-UTC leap seconds
// 63       1    fix field
// 64-65    2    satellites
// 66-71    6    further fields
// 72-73    2    ";*"
// 74-75    2    checksum: 0x3E XOR the bytes of positions 41-73
// 76       1    "<"
#include <cstdint>
#include <string>
#include <string_view>

namespace velmont::sim {

inline constexpr int GpsTextLength = 76;

struct GpsSentenceInput {
  std::int64_t gpsSeconds = 0;  // GPS time, seconds since the GPS epoch
  int leapSeconds = 18;
  int satellites = 7;
  bool temperatureSentence = false;  // first sentence with a temperature tag instead of ">RPV"
  double temperatureCelsius = 0.0;
  bool badTag = false;  // the second sentence's "TM" corrupted
};

std::string BuildGpsText(const GpsSentenceInput& input);

// The device's checksum of a sentence stretch: 0x3E (">") XOR every byte, as two hex digits.
std::string GpsChecksumHex(std::string_view stretch);

}  // namespace velmont::sim
