/*
 * Turns SeedLink client command lines into SeedLinkCommand values, and splits the client's byte
 * stream into those lines. ParseSeedLinkCommand breaks a line into blank-separated words, matches
 * the verb and checks the argument count for each verb; any failed check leaves the verb Invalid.
 * Sequence numbers are read as hexadecimal and times as comma-separated civil dates in
 * microseconds since 1970. SELECT patterns are checked here and matched later by
 * SeedLinkSelectorMatches. The splitter keeps a partial line and a CR flag between calls, so bytes
 * must reach the same instance in order.
 */
#include "SeedLinkCommand.h"

#include <array>
#include <cctype>
#include <vector>

#include "FieldText.h"

namespace velmont {

namespace {

// Splits only on spaces and tabs, and runs of them count as one, so "  DATA  1A " gives {"DATA",
// "1A"} with no empty words. The views point into line and live only as long as the caller's text.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Takes plain ASCII digits only, with no sign. Leading zeros are allowed ("007" is 7). Nine digits
// at most keeps v at or below 999999999, far from overflow. An empty text or a value outside [low,
// high] gives nullopt.
std::optional<std::int64_t> ParseDecimal(std::string_view text, std::int64_t low, std::int64_t high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return std::nullopt;
  return v;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Moves January and February to the end of the previous year, so the leap day falls last in a
  // March-based year. Check with 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and
  // 4*146097+135080-719468=0.
  y -= m <= 2 ? 1 : 0;
  // Floors the division for negative years, so era still counts whole 400-year cycles.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool IsLeap(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Station requests with a sequence number and/or a begin time: "DATA [seq [begin]]".
bool TakeResume(const std::vector<std::string_view>& w, SeedLinkCommand& cmd) {
  // w[0] is the verb, so at most two arguments are allowed. A begin time can only follow a
  // sequence. A bad argument returns false, and the caller leaves the verb Invalid.
  if (w.size() > 3) return false;
  if (w.size() >= 2) {
    cmd.sequence = ParseSeedLinkSequence(w[1]);
    if (!cmd.sequence) return false;
  }
  if (w.size() == 3) {
    cmd.beginUs = ParseSeedLinkTime(w[2]);
    if (!cmd.beginUs) return false;
  }
  return true;
}

// After a mismatch, the latest '*' takes one more name character and matching retries from there.
// For "A*C" against "ABBC", the star grows over "B" and then "BB" before 'C' matches.
bool MatchWildcard(std::string_view pattern, std::string_view name) {
  // Iterative glob with one backtrack point: enough for '?' and '*'.
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing '*' have been skipped, so the whole pattern must be used: "AB" against "A" fails.
  return p == pattern.size();
}

// Lengths must be equal. '?' stands for exactly one character, and there is no '*' here.
bool SameWithQuery(std::string_view pattern, std::string_view value) {
  if (pattern.size() != value.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != value[i]) return false;
  return true;
}

// '-' and space are allowed so that a blank location can be written "--" or as two spaces.
bool NameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '?' || c == '-' || c == ' ';
}

}  // namespace

// The "0x" prefix is only stripped when more follows, so "0x" alone fails on 'x'. Eight hex digits
// always fit in 32 bits, and the 24-bit limit is checked afterwards: "1000000" gives 0x1000000 and
// is refused.
std::optional<std::uint32_t> ParseSeedLinkSequence(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t v = 0;
  for (const char c : text) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
    if (digit < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(digit);
  }
  if (v > 0xFFFFFF) return std::nullopt;
  return v;
}

// Splits into at most six comma fields. Any text left after the sixth field is refused, and so is
// a time with fewer than three fields. Hour, minute and second that are left out count as zero, so
// "2024,3,1,12" is 12:00:00. An empty field fails in ParseDecimal.
std::optional<std::int64_t> ParseSeedLinkTime(std::string_view text) {
  std::array<std::string_view, 6> parts{};
  std::size_t count = 0;
  while (count < parts.size()) {
    const std::size_t comma = text.find(',');
    parts[count++] = text.substr(0, comma);
    if (comma == std::string_view::npos) {
      text = {};
      break;
    }
    text.remove_prefix(comma + 1);
  }
  if (!text.empty() || count < 3) return std::nullopt;  // too many fields, or no day
  std::int64_t fractionUs = 0;
  if (count == 6) {  // seconds may carry a fraction: "5.25"
    const std::size_t dot = parts[5].find('.');
    if (dot != std::string_view::npos) {
      std::string_view fraction = parts[5].substr(dot + 1);
      parts[5] = parts[5].substr(0, dot);
      if (fraction.empty() || fraction.size() > 6) return std::nullopt;
      const auto f = ParseDecimal(fraction, 0, 999999);
      if (!f) return std::nullopt;
      fractionUs = *f;
      // Scales the fraction to microseconds: "5.25" gives "25", which becomes 250000.
      for (std::size_t i = fraction.size(); i < 6; ++i) fractionUs *= 10;
    }
  }
  // The year range keeps the result at or after 1970.
  const auto year = ParseDecimal(parts[0], 1970, 2999);
  const auto month = ParseDecimal(parts[1], 1, 12);
  const auto day = ParseDecimal(parts[2], 1, 31);
  if (!year || !month || !day) return std::nullopt;
  static constexpr std::array<int, 12> monthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const std::int64_t lastDay =
      monthDays[static_cast<std::size_t>(*month - 1)] + (*month == 2 && IsLeap(*year));
  // February 29 passes only in leap years, and April 31 never passes.
  if (*day > lastDay) return std::nullopt;
  std::int64_t hms[3] = {0, 0, 0};
  // A second of 60 is accepted and simply adds 60 s, which is the same instant as the next
  // minute's 0.
  static constexpr std::int64_t limits[3] = {23, 59, 60};
  for (std::size_t i = 3; i < count; ++i) {
    const auto v = ParseDecimal(parts[i], 0, limits[i - 3]);
    if (!v) return std::nullopt;
    hms[i - 3] = *v;
  }
  // Example: "1970,1,2" is 1 day, so 86400 s and 86400000000 us.
  const std::int64_t seconds =
      DaysFromCivil(*year, *month, *day) * 86400 + hms[0] * 3600 + hms[1] * 60 + hms[2];
  return seconds * 1000000 + fractionUs;
}

// Accepts an optional '!', then a name, then optionally '.' with one type letter from DECTLO or
// '?'. The name must have 3 characters (channel), 5 characters (location and channel), or none
// when a type follows (".D"). An empty pattern or a lone "!" is refused.
bool SeedLinkSelectorValid(std::string_view pattern) {
  if (!pattern.empty() && pattern[0] == '!') pattern.remove_prefix(1);
  const std::size_t dot = pattern.find('.');
  const std::string_view name = pattern.substr(0, dot);
  if (dot != std::string_view::npos) {
    const std::string_view type = pattern.substr(dot + 1);
    if (type.size() != 1 || std::string_view("DECTLO?").find(type[0]) == std::string_view::npos) return false;
  }
  if (name.size() != 3 && name.size() != 5 && !(dot != std::string_view::npos && name.empty())) return false;
  for (const char c : name)
    if (!NameCharacter(c)) return false;
  return true;
}

// The '!' is only stripped, so the result says whether the pattern without it matches.
bool SeedLinkSelectorMatches(std::string_view pattern, std::string_view location, std::string_view channel) {
  if (!pattern.empty() && pattern[0] == '!') pattern.remove_prefix(1);
  const std::size_t dot = pattern.find('.');
  if (dot != std::string_view::npos) {
    const char type = pattern[dot + 1];
    // A bare type such as ".D" or ".?" matches every location and channel.
    if (type != 'D' && type != '?') return false;  // the monitor serves data records only
    pattern = pattern.substr(0, dot);
    if (pattern.empty()) return true;
  }
  // A three-character pattern compares only the channel, whatever the location.
  if (pattern.size() == 3) return SameWithQuery(pattern, channel);
  std::string_view loc = pattern.substr(0, 2);
  const bool blankLoc = loc == "--" || loc == "  ";
  if (blankLoc ? !location.empty() : !SameWithQuery(loc, location)) return false;
  return SameWithQuery(pattern.substr(2), channel);
}

bool SeedLinkNameMatches(std::string_view pattern, std::string_view name) {
  return MatchWildcard(pattern, name);
}

// An empty or all-blank line stays Invalid. The verb is matched after Upper, against upper-case
// names.
SeedLinkCommand ParseSeedLinkCommand(std::string_view line) {
  SeedLinkCommand cmd;
  const std::vector<std::string_view> w = Words(line);
  if (w.empty()) return cmd;
  const std::string verb = Upper(w[0]);
  const std::size_t args = w.size() - 1;
  if (verb == "HELLO" && args == 0) {
    cmd.verb = SeedLinkVerb::Hello;
  } else if (verb == "CAPABILITIES") {
    cmd.verb = SeedLinkVerb::Capabilities;
  } else if (verb == "BATCH" && args == 0) {
    cmd.verb = SeedLinkVerb::Batch;
  } else if (verb == "STATION" && (args == 1 || args == 2)) {
    cmd.station = Upper(w[1]);
    if (args == 2) cmd.network = Upper(w[2]);
    // Names longer than five (station) or two (network) characters are refused unless they hold a
    // '*', since a '*' pattern may be longer than the names it matches.
    if (cmd.station.size() > 5 || cmd.network.size() > 2) {
      const bool wild =
          cmd.station.find('*') != std::string::npos || cmd.network.find('*') != std::string::npos;
      if (!wild) return cmd;
    }
    cmd.verb = SeedLinkVerb::Station;
  } else if (verb == "SELECT" && args <= 1) {
    if (args == 1) {
      cmd.selector = Upper(w[1]);
      if (!SeedLinkSelectorValid(cmd.selector)) return cmd;
    }
    cmd.verb = SeedLinkVerb::Select;
  } else if (verb == "DATA" || verb == "FETCH") {
    if (!TakeResume(w, cmd)) return cmd;
    cmd.verb = verb == "DATA" ? SeedLinkVerb::Data : SeedLinkVerb::Fetch;
  } else if (verb == "TIME" && (args == 1 || args == 2)) {
    cmd.beginUs = ParseSeedLinkTime(w[1]);
    if (args == 2) cmd.endUs = ParseSeedLinkTime(w[2]);
    // TIME needs an end that is not before the begin. Both times are cleared on failure, so an
    // Invalid command carries no times.
    if (!cmd.beginUs || (args == 2 && (!cmd.endUs || *cmd.endUs < *cmd.beginUs))) {
      cmd.beginUs.reset();
      cmd.endUs.reset();
      return cmd;
    }
    cmd.verb = SeedLinkVerb::Time;
  } else if (verb == "END" && args == 0) {
    cmd.verb = SeedLinkVerb::End;
  } else if (verb == "ENDFETCH" && args == 0) {
    cmd.verb = SeedLinkVerb::EndFetch;
  } else if (verb == "INFO" && args == 1) {
    // The level is not checked here: BuildSeedLinkInfoXml returns an empty string for a level it
    // does not know.
    cmd.infoLevel = Upper(w[1]);
    cmd.verb = SeedLinkVerb::Info;
  } else if (verb == "BYE" && args == 0) {
    cmd.verb = SeedLinkVerb::Bye;
  }
  return cmd;
}

// Returns at the first line end, so consumed can be less than input.size() and the caller passes
// the rest in a later call. afterCr_ survives between calls, so a CR LF split across two reads
// still ends only one line. An empty line comes back as Line with empty text.
SeedLinkLineSplitter::Result SeedLinkLineSplitter::Next(std::string_view input, std::size_t& consumed,
                                                        std::string& line) {
  consumed = 0;
  while (consumed < input.size()) {
    const char c = input[consumed++];
    if (c == '\n' && afterCr_) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      // The swap hands the line over without copying. The caller's old contents go into partial_
      // and are cleared there.
      line.swap(partial_);
      partial_.clear();
      return Result::Line;
    }
    // The byte that would be the 256th is consumed but not stored, and partial_ keeps the first
    // 255.
    if (partial_.size() >= SeedLinkMaxLine) return Result::TooLong;
    partial_.push_back(c);
  }
  return Result::NeedMore;
}

}  // namespace velmont
