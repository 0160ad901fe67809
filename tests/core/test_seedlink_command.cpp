// The SeedLink command language: what clients send, and what must be refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SeedLinkCommand.h"

namespace velmont {
namespace {

// Each case pairs a text with the 24-bit number it must parse to. The parse result tests false
// when the text is refused and otherwise compares equal to the number, so one loop covers both
// outcomes. For example, "1000000" is 0x1000000, one past 0xFFFFFF, and must be refused.
TEST(SeedLinkSequence, TheFormsClientsSend) {
  struct Case {
    const char* text;
    // A long holds every valid 24-bit value as well as the negative marker, which no sequence can
    // equal.
    long expected;  // -1: refused
    const char* why;
  };
  const Case cases[] = {
      {"00001A", 0x1A, "libslink: %06X"},
      {"1a", 0x1A, "%X, lower case"},
      {"0x1A", 0x1A, "C style"},
      {"FFFFFF", 0xFFFFFF, "the largest 24-bit number"},
      {"1000000", -1, "beyond 24 bits"},
      {"0x", -1, "no digits"},
      {"", -1, "empty"},
      {"12G", -1, "not hex"},
      {"-1", -1, "a sign"},
  };
  for (const Case& c : cases) {
    const auto v = ParseSeedLinkSequence(c.text);
    if (c.expected < 0)
      EXPECT_FALSE(v) << c.why;
    else
      EXPECT_EQ(v, static_cast<std::uint32_t>(c.expected)) << c.why;
  }
}

TEST(SeedLinkTime, CommaSeparatedFieldsToMicroseconds) {
  // 1709251200 s after the Unix epoch is 2024-03-01 00:00:00 UTC; multiplying by 10^6 gives the
  // microseconds the parser returns.
  const std::int64_t march1 = 1709251200LL * 1000000;
  EXPECT_EQ(ParseSeedLinkTime("2024,3,1,0,0,0"), march1);
  // 12 h 30 min 15 s is 45015 s, so the result is march1 + 45015000000 µs.
  EXPECT_EQ(ParseSeedLinkTime("2024,03,01,12,30,15"), march1 + (12 * 3600 + 30 * 60 + 15) * 1000000LL);
  EXPECT_EQ(ParseSeedLinkTime("2024,3,1"), march1) << "hours, minutes and seconds may be left out";
  EXPECT_EQ(ParseSeedLinkTime("2024,3,1,0,0,5.25"), march1 + 5250000) << "a fraction of seconds";
  // 2024 is a leap year, so 29 February starts exactly 86400 s before 1 March.
  EXPECT_EQ(ParseSeedLinkTime("2024,2,29,0,0,0"), march1 - 86400LL * 1000000) << "leap day";
  // Refused, in order: 29 February of the common year 2023, month 13, hour 24, a seventh field,
  // only two fields, a trailing dot with no fraction digits, a non-number, empty text, and a date
  // before 1970.
  for (const char* bad : {"2023,2,29,0,0,0", "2024,13,1,0,0,0", "2024,3,1,24,0,0", "2024,3,1,0,0,0,0",
                          "2024,3", "2024,3,1,0,0,5.", "2024,3,x", "", "1969,12,31,0,0,0"})
    EXPECT_FALSE(ParseSeedLinkTime(bad)) << bad;
}

TEST(SeedLinkCommand, VerbsAndArguments) {
  // Words are split on runs of spaces, and both the verb and the names are upper-cased: "vorn1"
  // becomes "VORN1".
  auto c = ParseSeedLinkCommand("station  vorn1 xx");
  EXPECT_EQ(c.verb, SeedLinkVerb::Station);
  EXPECT_EQ(c.station, "VORN1");
  EXPECT_EQ(c.network, "XX");
  // The sequence is read as hex (0x1A), and the optional start time fills beginUs.
  c = ParseSeedLinkCommand("DATA 00001A 2024,3,1,0,0,0");
  EXPECT_EQ(c.verb, SeedLinkVerb::Data);
  EXPECT_EQ(c.sequence, 0x1Au);
  EXPECT_TRUE(c.beginUs);
  c = ParseSeedLinkCommand("TIME 2024,3,1,0,0,0 2024,3,1,0,1,0");
  EXPECT_EQ(c.verb, SeedLinkVerb::Time);
  // The two times are one minute apart: 60 s × 10^6 = 60000000 µs.
  EXPECT_EQ(*c.endUs - *c.beginUs, 60000000);
  // The selector is kept as typed, including its "!" and "?".
  EXPECT_EQ(ParseSeedLinkCommand("SELECT !00SH?.D").selector, "!00SH?.D");
  EXPECT_EQ(ParseSeedLinkCommand("info streams").infoLevel, "STREAMS");

  // Each refused: the client hears ERROR.
  for (const char* bad : {"", "HELO", "HELLO there", "DATA xyz", "DATA 1 2 3", "TIME",
                          "TIME 2024,3,1 2024,2,1", "SELECT 00SHZ.X", "SELECT SH", "SELECT 00SHZ.D more",
                          "STATION TOOLONG", "STATION", "INFO", "END now", "FETCH 1000000"})
    EXPECT_EQ(ParseSeedLinkCommand(bad).verb, SeedLinkVerb::Invalid) << '"' << bad << '"';
}

TEST(SeedLinkSelector, WildcardsNegationAndLocation) {
  struct Case {
    const char* pattern;
    const char* loc;
    const char* cha;
    bool match;
  };
  const Case cases[] = {
      {"SHZ", "00", "SHZ", true},     {"SH?", "10", "SHN", true},    {"00SHZ", "10", "SHZ", false},
      {"??SHZ.D", "10", "SHZ", true}, {"SHZ.E", "00", "SHZ", false}, {"--SHZ", "", "SHZ", true},
      {"--SHZ", "00", "SHZ", false},  {"!SHZ", "00", "SHZ", true},   {".D", "00", "SHZ", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SeedLinkSelectorMatches(c.pattern, c.loc, c.cha), c.match)
        << c.pattern << " " << c.loc << c.cha;
  // '*' matches any run of characters, including none; '?' matches exactly one. That is why "V?N"
  // (three characters) cannot match "VORN" (four).
  EXPECT_TRUE(SeedLinkNameMatches("V*", "VORN"));
  EXPECT_TRUE(SeedLinkNameMatches("V??N", "VORN"));
  EXPECT_FALSE(SeedLinkNameMatches("V?N", "VORN"));
  EXPECT_TRUE(SeedLinkNameMatches("*", ""));
}

// Split invariance: the same lines come out whole, byte by byte and at every chunk size.
TEST(SeedLinkLineSplitter, CrLfCrLfAtEveryChunkSize) {
  // The input mixes a lone CR, a lone LF, and CRLF. The "\r\n\r\n" must give exactly one empty
  // line, so a CRLF counts as one terminator even when the CR and LF arrive in different pieces.
  const std::string input = "HELLO\rSTATION A XX\nSELECT SHZ\r\n\r\nEND\n";
  const std::vector<std::string> expected = {"HELLO", "STATION A XX", "SELECT SHZ", "", "END"};
  // A fresh splitter for each chunk size keeps state from one size out of the next.
  for (std::size_t chunk = 1; chunk <= input.size(); ++chunk) {
    SeedLinkLineSplitter splitter;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < input.size(); at += chunk) {
      std::string_view piece = std::string_view(input).substr(at, chunk);
      while (!piece.empty()) {
        std::size_t used = 0;
        std::string line;
        // Next consumes a prefix of the piece and reports its length in used. The inner loop
        // repeats until the piece is used up; only a Line result adds anything.
        const auto r = splitter.Next(piece, used, line);
        piece.remove_prefix(used);
        ASSERT_NE(r, SeedLinkLineSplitter::Result::TooLong);
        if (r == SeedLinkLineSplitter::Result::Line) lines.push_back(line);
      }
    }
    EXPECT_EQ(lines, expected) << "chunk " << chunk;
  }
}

// The 255-byte limit counts only the bytes before the terminator: 255 'A's then "\n" give a line,
// and 256 'A's are too long.
TEST(SeedLinkLineSplitter, LineOf255BytesPassesAndOf256IsRefused) {
  for (const std::size_t length : {std::size_t{255}, std::size_t{256}}) {
    SeedLinkLineSplitter splitter;
    const std::string input = std::string(length, 'A') + "\n";
    std::size_t used = 0;
    std::string line;
    const auto r = splitter.Next(input, used, line);
    EXPECT_EQ(r, length == 255 ? SeedLinkLineSplitter::Result::Line : SeedLinkLineSplitter::Result::TooLong);
  }
}

}  // namespace
}  // namespace velmont
