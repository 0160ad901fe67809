#pragma once
// The SeedLink 3.1 command language, as clients (slinktool, SeisComP's chain plugin, ObsPy) send it:
// one command per line, ended by CR, LF or CR LF, at most 255 bytes. This unit only reads text; the
// session decides what a command does. No Qt, no sockets: the fuzz target drives it directly.
//
//   HELLO                          server identification, two lines
//   CAPABILITIES flag...           accepted and ignored (OK)
//   STATION sta [net]              multi-station mode: add a station (? and * wildcards)
//   SELECT [pattern]               [!][LL]CCC[.T]; ? wildcards, ! negation; no pattern: all
//   DATA [seq [begin]]             seq: hex (%06X, %X or 0x..), begin: Y,M,D,h,m,s
//   FETCH [seq [begin]]            as DATA, END once the buffered data is sent
//   TIME begin [end]               time window, END once it is sent
//   END / ENDFETCH                 multi-station: the handshake is over, streaming starts
//   INFO level                     ID, CAPABILITIES, STATIONS, STREAMS (answered while streaming)
//   BYE                            close
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmont {

inline constexpr std::size_t SeedLinkMaxLine = 255;

enum class SeedLinkVerb {
  Hello,
  Capabilities,
  Station,
  Select,
  Data,
  Fetch,
  Time,
  End,
  EndFetch,
  Info,
  Bye,
  Batch,
  Invalid,  // unknown verb or bad arguments: the reply is ERROR
};

struct SeedLinkCommand {
  SeedLinkVerb verb = SeedLinkVerb::Invalid;
  std::string station;                    // STATION
  std::string network;                    // STATION (empty: any)
  std::string selector;                   // SELECT (empty: all)
  std::string infoLevel;                  // INFO, upper-case
  std::optional<std::uint32_t> sequence;  // DATA / FETCH, 24 bits
  std::optional<std::int64_t> beginUs;    // DATA / FETCH / TIME, microseconds since 1970 UTC
  std::optional<std::int64_t> endUs;      // TIME
};

SeedLinkCommand ParseSeedLinkCommand(std::string_view line);

// "0x1A", "1A", "00001A" -> 0x1A; at most 24 bits.
std::optional<std::uint32_t> ParseSeedLinkSequence(std::string_view text);
// "2024,3,1,12,0,0" (seconds may carry a fraction) -> microseconds since 1970 UTC.
std::optional<std::int64_t> ParseSeedLinkTime(std::string_view text);

// A SELECT pattern against a record of type D: "[!][LL]CCC[.T]", '?' any one character, a blank
// location written as "--" or spaces matches the empty location.
bool SeedLinkSelectorMatches(std::string_view pattern, std::string_view location, std::string_view channel);
// Station and network names with ? (one character) and * (any run) wildcards.
bool SeedLinkNameMatches(std::string_view pattern, std::string_view name);
// A selector is well formed (checked at SELECT time so that the client hears ERROR).
bool SeedLinkSelectorValid(std::string_view pattern);

// Splits the client's byte stream into lines. A line longer than SeedLinkMaxLine is an error that
// ends the connection (the bytes of a line are never buffered beyond the limit).
class SeedLinkLineSplitter {
 public:
  enum class Result { NeedMore, Line, TooLong };
  // Consumes bytes from input until a line is complete (returned in line) or input is used up.
  // consumed says how many bytes were taken.
  Result Next(std::string_view input, std::size_t& consumed, std::string& line);

 private:
  std::string partial_;
  bool afterCr_ = false;  // a LF right after a CR ends nothing
};

}  // namespace velmont
