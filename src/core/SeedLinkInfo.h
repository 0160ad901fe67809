#pragma once
// INFO answers: the XML a SeedLink client expects, cut into 512-byte miniSEED records of ASCII text
// (channel INF, or ERR for a level the monitor does not serve), each behind "SLINFO *" or, for the
// last one, "SLINFO  ".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RecordRing.h"

namespace velmont {

struct SeedLinkIdentity {
  std::string software = "SeedLink v3.1 (velmont)";
  std::string organization = "velmont VORN monitor";
  std::int64_t startedUs = 0;  // when the server started, microseconds since 1970 UTC
};

// Capabilities in the HELLO line and in INFO CAPABILITIES.
inline constexpr const char* SeedLinkCapabilities[] = {"SLPROTO:3.1", "NSWILDCARD"};

// One client as INFO CONNECTIONS lists it.
struct SeedLinkConnection {
  struct Station {
    std::string network, station;  // as requested, wildcards and all
    std::vector<std::string> selectors;
  };
  std::string host;
  int port = 0;
  std::int64_t connectedUs = 0;
  std::vector<Station> stations;  // none before the first data request
  std::uint64_t currentSequence = 0;
  std::uint64_t packetsSent = 0;
  bool realtime = true;  // DATA, not FETCH (dial-up)
  std::optional<std::int64_t> windowBeginUs, windowEndUs;
  bool endOfData = false;
};

// The XML of one INFO level (ID, CAPABILITIES, STATIONS, STREAMS, GAPS, and CONNECTIONS with the
// list of clients); empty for a level not served.
std::string BuildSeedLinkInfoXml(const std::string& level, const SeedLinkIdentity& id, const RecordRing& ring,
                                 const std::vector<SeedLinkConnection>& connections = {});

// The wire packets for an XML text; error marks an unserved level (channel ERR).
std::string PackSeedLinkInfo(const std::string& xml, bool error, std::int64_t nowUs);

// "2024/03/01 12:00:05.1234", the time form of SeedLink's INFO.
std::string SeedLinkInfoTime(std::int64_t timeUs);

}  // namespace velmont
