/*
 * Builds the device's power-up texts and wraps them into stream blocks. The header record is a run
 * of KEY=value; pairs in a fixed order, the boot messages are plain lines, and the Append
 * functions put each behind its marker byte.
 */
#include "DeviceTexts.h"

#include <cstdio>

namespace velmont::sim {
namespace {

// Formats one pair; for example, Pair("CH_NUM", "3") gives "CH_NUM=3;".
std::string Pair(const char* key, const std::string& value) {
  return std::string(key) + "=" + value + ";";
}

// Each value is taken modulo 100 so that it prints as two digits; a four-digit year keeps only its
// last two. For example, 13, 5, 9 with ':' gives "13:05:09".
std::string TwoDigitTriple(int a, int b, int c, char sep) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", a % 100, sep, b % 100, sep, c % 100);
  return text;
}

}  // namespace

std::string BuildHeaderRecord(const SimConfig& config, std::int64_t startGpsSeconds) {
  // The start is given in GPS seconds, so the leap seconds are subtracted to report UTC.
  const CivilTime utc = CivilFromGpsSeconds(startGpsSeconds - config.leapSeconds);
  std::string r;
  r += Pair("HALD_V", config.firmwareVersion);
  r += Pair("DEV_NO", config.deviceNumber);
  r += Pair("E_NAME", "SIM");
  r += Pair("P_AMPL", std::to_string(config.gain));
  r += Pair("CH_NUM", std::to_string(config.channels));
  r += Pair("S_RATE", std::to_string(config.sampleRate));
  // These fixed settings of the simulated device are sent verbatim, between the configurable pairs
  // and the start time.
  r += "D_FILT=31;C_MODE=0;A_CHOP=1;F_TIME=30;GPS_TI=5;GPS_OF=0;A_FILT=0;A_PHAS=0;GPS_ON=1;ACQ_ON=1;"
       "PLL_XO=0;V_TCXO=0;GPS_PO=N/A;";
  // The time pair comes before the date pair, in the device's key order.
  r += Pair("S_TIME", TwoDigitTriple(utc.hour, utc.minute, utc.second, ':'));
  r += Pair("S_DATE", TwoDigitTriple(utc.year, utc.month, utc.day, '/'));
  r += "D_VOLT=12.1;E_VOLT=5.0;B_VOLT=3.3;DAT_NO=000;";
  return r;
}

std::vector<std::string> BootLines(const SimConfig& config) {
  return {
      "VORN data logger (simulated)",
      "Firmware " + config.firmwareVersion + ", device " + config.deviceNumber,
      "ADC 24 bit, " + std::to_string(config.channels) + " channels, " + std::to_string(config.sampleRate) +
          " sps, gain " + std::to_string(config.gain),
      "GPS receiver found",
      "Ready",
  };
}

// No length or terminator is added: the record's bytes follow the marker directly.
void AppendHeaderBlock(std::vector<std::uint8_t>& out, const std::string& record) {
  out.push_back(0xF0);
  out.insert(out.end(), record.begin(), record.end());
}

// The 'x' fills the line-kind position. CR LF is added here because BootLines returns its lines
// without one.
void AppendBootBlock(std::vector<std::uint8_t>& out, const std::string& line) {
  out.push_back(0xF8);
  out.push_back('x');
  out.insert(out.end(), line.begin(), line.end());
  out.push_back('\r');
  out.push_back('\n');
}

}  // namespace velmont::sim
