/*
 * Turns KEY=value text from the station file and the command line into ExportSettings, then
 * derives each channel's SEED codes from the result. SetExportKey is where every value is checked,
 * with a message naming the key when it is refused. ReadStationFile feeds it line by line, and
 * BuildExportSettings runs the file first and the command-line keys after. Each stops at the first
 * refused value and leaves earlier keys applied.
 */
#include "ExportSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>

#include "FieldText.h"

namespace velmont {
namespace {

std::string Trimmed(std::string_view text) {
  // Strips spaces, tabs and carriage returns, so a file with CRLF line ends parses like one with
  // LF; an all-blank text gives an empty string.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// SEED codes are upper-case letters and digits; lower case is taken as upper case.
bool IsCode(const std::string& code, std::size_t minLength, std::size_t maxLength) {
  // A minimum of 0 lets an empty location pass; lower-case letters also pass here, so callers
  // upper-case first.
  return code.size() >= minLength && code.size() <= maxLength &&
         std::all_of(code.begin(), code.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string Refused(std::string_view key, std::string_view value, std::string_view why) {
  return "bad " + Upper(key) + " \"" + std::string(value) + "\": " + std::string(why);
}

bool ParseInt(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be an integer: an empty text, a leading plus sign or space, trailing text
  // or a value out of int range all fail.
  return ec == std::errc() && ptr == end;
}

// "1=00.HHZ,2=HHN": the location may be left out (the sensor's own is kept).
std::string SetChannelCodes(ExportSettings& s, std::string_view key, std::string_view value) {
  std::string_view rest = value;
  // A trailing comma just ends the loop, but an empty item between commas has no "=" and is
  // refused. Items before a refused one stay written into s, and a later item for the same channel
  // replaces an earlier one.
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string item = Trimmed(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const auto eq = item.find('=');
    int channel = 0;
    if (eq == std::string::npos || !ParseInt(item.substr(0, eq), channel) || channel < 1 || channel > 6)
      return Refused(key, value, "each item is CHANNEL=LOC.CHA or CHANNEL=CHA, channel 1 to 6");
    const std::string codes = Upper(item.substr(eq + 1));
    const auto dot = codes.find('.');
    // Without a dot the location is "*", which CodesForChannel takes as keeping the default:
    // "2=HHN" sets only the channel code, while "1=00.HHZ" sets both.
    std::string location = dot == std::string::npos ? std::string("*") : codes.substr(0, dot);
    const std::string chan = dot == std::string::npos ? codes : codes.substr(dot + 1);
    if (location == "--") location.clear();
    if (!IsCode(chan, 3, 3)) return Refused(key, value, "a channel code is 3 letters or digits");
    if (location != "*" && !IsCode(location, 0, 2))
      return Refused(key, value, "a location is 0 to 2 letters or digits");
    s.channelCodes[static_cast<std::size_t>(channel)] = std::make_pair(location, chan);
  }
  return {};
}

char BandCode(SensorKind sensor, int rate) {
  const bool broad = sensor == SensorKind::Broadband;
  // Example: 100 samples per second gives E for short period and H for broadband, so channel 1
  // becomes EHZ or HHZ.
  if (rate >= 1000) return broad ? 'F' : 'G';
  if (rate >= 250) return broad ? 'C' : 'D';
  if (rate >= 80) return broad ? 'H' : 'E';
  return broad ? 'B' : 'S';
}

}  // namespace

std::string SetExportKey(ExportSettings& s, std::string_view rawKey, std::string_view rawValue) {
  // Keys are matched upper-case with underscores read as dashes, so mseed_latency and
  // MSEED-LATENCY name the same key.
  std::string key = Upper(Trimmed(rawKey));
  std::replace(key.begin(), key.end(), '_', '-');
  const std::string value = Trimmed(rawValue);
  if (key == "NET") {
    const std::string code = Upper(value);
    if (!IsCode(code, 1, 2)) return Refused(key, value, "a network code is 1 or 2 letters or digits");
    s.network = code;
  } else if (key == "STA") {
    const std::string code = Upper(value);
    if (!IsCode(code, 1, 5)) return Refused(key, value, "a station code is 1 to 5 letters or digits");
    s.station = code;
  } else if (key == "LOC") {
    std::string code = Upper(value);
    if (code == "--") code.clear();
    if (!IsCode(code, 0, 2)) return Refused(key, value, "a location code is 0 to 2 letters or digits");
    s.location = code;
  } else if (key == "SENSOR") {
    const std::string kind = Upper(value);
    if (kind == "SHORT") {
      s.sensor = SensorKind::ShortPeriod;
    } else if (kind == "BROADBAND") {
      s.sensor = SensorKind::Broadband;
    } else {
      return Refused(key, value, "the sensor is short or broadband");
    }
  } else if (key == "SEED-CODES") {
    return SetChannelCodes(s, key, value);
  } else if (key == "GPS-SECOND-OFFSET") {
    int n = 0;
    if (!ParseInt(value, n) || n < -10 || n > 10) return Refused(key, value, "whole seconds, -10 to 10");
    s.gpsSecondOffset = n;
  } else if (key == "NO-SHIFT-CORRECTION") {
    const std::string flag = Upper(value);
    // The key turns correction off, so 1, yes, true or a bare key clear shiftCorrection, and 0, no
    // or false set it.
    if (flag == "1" || flag == "YES" || flag == "TRUE" || flag.empty()) {
      s.shiftCorrection = false;
    } else if (flag == "0" || flag == "NO" || flag == "FALSE") {
      s.shiftCorrection = true;
    } else {
      return Refused(key, value, "1 or 0");
    }
  } else if (key == "MSEED-LATENCY") {
    int seconds = 0;
    if (!ParseInt(value, seconds) || seconds < 1 || seconds > 3600)
      return Refused(key, value, "whole seconds, 1 to 3600");
    s.latencySeconds = seconds;
  } else if (key == "SEEDLINK" || key == "SEEDLINK-ALLOW" || key == "DATALINK") {
    if (value.empty()) return Refused(key, value, "an address is needed");
    (key == "SEEDLINK" ? s.seedlink : key == "DATALINK" ? s.datalink : s.seedlinkAllow) = value;
  } else if (key == "SEEDLINK-RING") {
    int mb = 0;
    if (!ParseInt(value, mb) || mb < 1 || mb > 4096) return Refused(key, value, "megabytes, 1 to 4096");
    s.seedlinkRingMb = mb;
  } else {
    return "unknown key " + key;
  }
  return {};
}

bool IsLiveKey(std::string_view key) {
  return key == "SEEDLINK" || key == "SEEDLINK-ALLOW" || key == "SEEDLINK-RING" || key == "DATALINK";
}

std::string ReadStationFile(const std::filesystem::path& dir, ExportSettings& settings) {
  const std::filesystem::path path = dir / StationFileName;
  std::error_code ignored;
  // A missing file, or a path that is not a regular file, is no error, and the settings stay as
  // they were.
  if (!std::filesystem::is_regular_file(path, ignored)) return {};
  std::ifstream file(path, std::ios::binary);
  if (!file) return path.string() + ": cannot be read";
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    // The count runs before blank and comment lines are skipped, so the number in a message is the
    // file's own line number.
    ++number;
    const std::string text = Trimmed(line);
    if (text.empty() || text.front() == '*') continue;
    const auto eq = text.find('=');
    std::string error = eq == std::string::npos
                            ? "not KEY=value"
                            : SetExportKey(settings, text.substr(0, eq), text.substr(eq + 1));
    if (!error.empty()) return path.string() + " line " + std::to_string(number) + ": " + error;
  }
  return {};
}

std::string BuildExportSettings(const std::filesystem::path& workDir,
                                const std::vector<std::pair<std::string, std::string>>& keys,
                                ExportSettings& settings) {
  // A refused line in the file stops here, before any command-line key is applied.
  if (std::string error = ReadStationFile(workDir, settings); !error.empty()) return error;
  for (const auto& [key, value] : keys)
    if (std::string error = SetExportKey(settings, key, value); !error.empty()) return error;
  return {};
}

SeedCodes CodesForChannel(const ExportSettings& s, int channel, int sampleRate,
                          const std::string& deviceNumber) {
  SeedCodes codes;
  codes.network = s.network;
  if (s.station) {
    codes.station = *s.station;
  } else {
    // Without STA the station is the device number's letters and digits, upper-cased and cut to
    // five: ab-1234567 gives AB123. With no usable character it is VORN.
    for (char c : deviceNumber)
      if (std::isalnum(static_cast<unsigned char>(c)) && codes.station.size() < 5)
        codes.station.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (codes.station.empty()) codes.station = "VORN";
  }
  // Channels 1-3 are the first sensor's Z N E, channels 4-6 a second sensor's at location 10.
  static constexpr char Orientation[] = {'Z', 'N', 'E'};
  const bool second = channel > 3;
  // Channels 4 to 6 take location 10 whatever LOC says, unless SEED-CODES names one.
  codes.location = second ? std::string("10") : s.location;
  // The orientation repeats every three channels: channel 5 gives (5 - 1) % 3 = 1, which is N.
  codes.channel = {BandCode(s.sensor, sampleRate), 'H', Orientation[(channel - 1) % 3]};
  if (channel >= 1 && channel <= 6) {
    if (const auto& named = s.channelCodes[static_cast<std::size_t>(channel)]) {
      // A user entry always replaces the channel code, but its location replaces the default only
      // when it is not "*".
      if (named->first != "*") codes.location = named->first;
      codes.channel = named->second;
    }
  }
  return codes;
}

}  // namespace velmont
