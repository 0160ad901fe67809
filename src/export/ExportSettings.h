#pragma once
// What the miniSEED export is told by the user: the SEED codes, the timing options and the latency
// limit. Set from station.txt in the working directory (KEY=value lines, "*" comments) and from the
// command line, which overrides it.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmont {

enum class SensorKind { ShortPeriod, Broadband };

struct SeedCodes {
  std::string network, station, location, channel;
};

struct ExportSettings {
  std::string network = "XX";
  std::optional<std::string> station;  // none: from the device number
  std::string location = "00";         // the first sensor's (channels 1-3)
  SensorKind sensor = SensorKind::ShortPeriod;
  // Channel 1..6 at 1..6: location and channel named by the user (entry 0 unused).
  std::array<std::optional<std::pair<std::string, std::string>>, 7> channelCodes;
  bool shiftCorrection = true;
  int gpsSecondOffset = 0;
  double latencySeconds = 5.0;
  // The live outputs as written ("[ADDR:]PORT", "CIDR,...", "HOST:PORT"; empty: off); the monitor
  // checks the addresses when it opens them.
  std::string seedlink;
  std::string seedlinkAllow;
  int seedlinkRingMb = 64;
  std::string datalink;
};

// The keys of station.txt; the command line has the same as options ("--net", "--seed-codes", ...).
//   NET STA LOC SENSOR SEED-CODES GPS-SECOND-OFFSET NO-SHIFT-CORRECTION MSEED-LATENCY
//   SEEDLINK SEEDLINK-ALLOW SEEDLINK-RING DATALINK
// Sets one key from its text. Returns an empty text, or why the value was refused (naming the key).
std::string SetExportKey(ExportSettings& settings, std::string_view key, std::string_view value);

// Reads station.txt from dir when it exists. Returns an empty text, or the first refused line.
std::string ReadStationFile(const std::filesystem::path& dir, ExportSettings& settings);
inline constexpr const char* StationFileName = "station.txt";

// The keys of the live outputs, which need no archive.
bool IsLiveKey(std::string_view key);

// station.txt from workDir, then the keys given on the command line in their order.
std::string BuildExportSettings(const std::filesystem::path& workDir,
                                const std::vector<std::pair<std::string, std::string>>& keys,
                                ExportSettings& settings);

// The codes of channel 1..6 at a sample rate, for the device number of the header in force
// (empty while no device header has arrived).
SeedCodes CodesForChannel(const ExportSettings& settings, int channel, int sampleRate,
                          const std::string& deviceNumber);

}  // namespace velmont
