// The simulated logger's stream against the device's layout: GPS sentences and checksums, the order
// of blocks within a second, payload encoding, header and boot text, signals, faults, options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "AcquisitionState.h"
#include "CaseName.h"
#include "Constants.h"
#include "DeviceTexts.h"
#include "GpsSentence.h"
#include "Header.h"
#include "SimOptions.h"
#include "SimTestUtil.h"
#include "TimeArith.h"

namespace velmont {
namespace {

using sim::GpsSecondsFromCivil;
using testing::Generate;
using testing::RawBlock;
using testing::SmallConfig;
using testing::SplitBlocks;
using testing::ValueAt;

// The device's checksum, computed here without the simulator: XOR of every byte of a sentence from
// its ">" up to and including its "*".
std::string IndependentChecksum(const std::string& sentence) {
  // XOR of each byte from the start of the text up to and including the first '*'. The two hex
  // digits that follow the '*' are therefore left out.
  int sum = 0;
  for (std::size_t i = 0; i < sentence.size(); ++i) {
    sum ^= static_cast<unsigned char>(sentence[i]);
    if (sentence[i] == '*') break;
  }
  // Two hex digits plus the terminator. The XOR of bytes stays within 0 to 255, so two digits
  // always suffice.
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  return hex;
}

TEST(SimGps, TheExampleBlockComesOutByteForByte) {
  sim::GpsSentenceInput in;
  // GPS 2011-11-11 00:00:15 with 15 leap seconds and 7 satellites must give exactly the stored
  // example text.
  in.gpsSeconds = GpsSecondsFromCivil(2011, 11, 11, 0, 0, 15);
  in.leapSeconds = 15;
  in.satellites = 7;
  EXPECT_EQ(sim::BuildGpsText(in), GpsPlaceholderText);
}

// GPS time and leap seconds -> seconds of the day, UTC time and UTC date. The GPS day wraps at 86400
// leap seconds before the UTC day; dates carry into month and year, February follows the calendar.
TEST(SimGps, TimeAndDateFieldsAcrossDayMonthAndYearEnds) {
  // Second case traced: GPS 2024-01-01 00:00:05 is 5 s into the GPS day. Minus 18 leap seconds,
  // UTC is 23:59:47 on 31 December 2023.
  const struct {
    int y, mo, d, h, mi, s, leap;
    const char *secondsOfDay, *utcTime, *utcDate, *why;
  } cases[] = {
      {2011, 11, 11, 0, 0, 15, 15, "00015", "000000", "11112011", "the example block"},
      {2024, 1, 1, 0, 0, 5, 18, "00005", "235947", "31122023", "GPS day wrapped, UTC still in last year"},
      {2024, 2, 29, 0, 0, 18, 18, "00018", "000000", "29022024", "29 February of a leap year"},
      {2023, 3, 1, 0, 0, 17, 18, "00017", "235959", "28022023", "back over 1 March in a common year"},
      {2100, 3, 1, 0, 0, 18, 18, "00018", "000000", "01032100", "2100 is not a leap year"},
      {2024, 12, 31, 23, 59, 59, 0, "86399", "235959", "31122024", "last second of the day"},
      {2025, 1, 1, 0, 0, 0, 0, "00000", "000000", "01012025", "seconds of the day wrap to 0"},
  };
  for (const auto& c : cases) {
    sim::GpsSentenceInput in;
    in.gpsSeconds = GpsSecondsFromCivil(c.y, c.mo, c.d, c.h, c.mi, c.s);
    in.leapSeconds = c.leap;
    const std::string t = sim::BuildGpsText(in);
    // The text has fixed columns: seconds of the day at 4 to 8, UTC hhmmss at 43 to 48, ddmmyyyy
    // at 52 to 59, and the leap seconds at 60 to 61.
    ASSERT_EQ(t.size(), 76u) << c.why;
    EXPECT_EQ(t.substr(4, 5), c.secondsOfDay) << c.why;
    EXPECT_EQ(t.substr(43, 6), c.utcTime) << c.why;
    EXPECT_EQ(t.substr(52, 8), c.utcDate) << c.why;
    EXPECT_EQ(std::stoi(t.substr(60, 2)), c.leap) << c.why;
  }
}

TEST(SimGps, ChecksumsOfGeneratedBlocksEqualAnIndependentXor) {
  sim::SimConfig config = SmallConfig(2, 10, 30);
  // Temperature sentences every fourth second put both sentence kinds through the checksum check.
  config.startGpsSeconds = GpsSecondsFromCivil(2023, 12, 31, 23, 59, 50);  // over midnight and new year
  config.temperatureEvery = 4;
  const auto g = Generate(config);
  ASSERT_EQ(g.truth.size(), 30u);
  for (const auto& second : g.truth) {
    const std::string& t = second.gpsText;
    ASSERT_EQ(t.size(), 76u);
    // The first sentence is positions 1-39 (">" to "<"), the second 40-76.
    EXPECT_EQ(t.substr(36, 2), IndependentChecksum(t.substr(0, 39))) << t;
    EXPECT_EQ(t.substr(73, 2), IndependentChecksum(t.substr(39))) << t;
    // The monitor's own checksum rule over positions 2-36 and 41-73 agrees.
    EXPECT_EQ(t.substr(36, 2), CalcGpsChecksum(t.substr(1, 35))) << t;
    EXPECT_EQ(t.substr(73, 2), CalcGpsChecksum(t.substr(40, 33))) << t;
  }
}

TEST(SimGps, SecondsOfDayCountOnByOneAndWrapAtMidnight) {
  sim::SimConfig config = SmallConfig(1, 5, 6);
  config.leapSeconds = 18;
  config.startGpsSeconds = GpsSecondsFromCivil(2020, 6, 30, 23, 59, 57);
  const auto g = Generate(config);
  std::vector<std::string> sod;
  for (const auto& s : g.truth) sod.push_back(s.gpsText.substr(4, 5));
  // Six seconds from GPS 23:59:57: the count reaches 86399 and wraps to 00000.
  EXPECT_EQ(sod, (std::vector<std::string>{"86397", "86398", "86399", "00000", "00001", "00002"}));
  // UTC is 18 s behind: still 30 June.
  EXPECT_EQ(g.truth[5].gpsText.substr(43, 6), "235944");
  EXPECT_EQ(g.truth[5].gpsText.substr(52, 8), "30062020");
}

// One second: the second-mark block, the GPS block, the shift block, then SampleRate - 1 plain data
// blocks, each with the values the generator reports.
struct LayoutCase {
  const char* name;
  int channels, rate;
};

class SimStreamLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SimStreamLayout, EverySecondIsMarkGpsShiftThenDataBlocks) {
  const auto [name, channels, rate] = GetParam();
  const sim::SimConfig config = SmallConfig(channels, rate, 3);
  const auto g = Generate(config);
  // Each second holds rate data blocks plus one GPS block and one shift block, hence 3 × (rate +
  // 2) blocks in total.
  EXPECT_EQ(static_cast<std::int64_t>(g.bytes.size()), 3 * sim::StreamBytesPerSecond(config));
  const auto blocks = SplitBlocks(g.bytes);
  ASSERT_EQ(blocks.size(), static_cast<std::size_t>(3 * (rate + 2)));
  std::size_t k = 0;
  for (const auto& second : g.truth) {
    ASSERT_EQ(second.instants.size(), static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < second.instants.size(); ++i) {
      const RawBlock& b = blocks[k++];
      // The data block of the first instant carries the second-mark marker 0x9F; every other data
      // block carries 0x80.
      EXPECT_EQ(b.marker, i == 0 ? 0x9F : 0x80);
      ASSERT_EQ(b.payload.size(), static_cast<std::size_t>(4 * channels));
      // Four payload bytes per channel, each below 0x80. Every marker value used here is 0x80 or
      // above, so a payload byte can never look like a marker.
      EXPECT_TRUE(std::all_of(b.payload.begin(), b.payload.end(), [](auto v) { return v < 0x80; }));
      for (std::size_t c = 0; c < b.payload.size() / 4; ++c)
        EXPECT_EQ(ValueAt(b.payload, c), second.instants[i].values[c]);
      // The GPS block (0xA0) and the shift block (0xB0) come right after the second-mark block and
      // before the second data block.
      if (i == 0) {
        ASSERT_EQ(blocks[k].marker, 0xA0);
        EXPECT_EQ(blocks[k++].Text(), second.gpsText);
        ASSERT_EQ(blocks[k].marker, 0xB0);
        const auto& p = blocks[k++].payload;
        ASSERT_EQ(p.size(), 2u);
        // The shift is two 7-bit bytes, high byte first, which gives 0 to 16383.
        EXPECT_EQ(p[0] * 128 + p[1], second.shiftTicks);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Channels, SimStreamLayout,
                         ::testing::Values(LayoutCase{"OneChannelAt25", 1, 25},
                                           LayoutCase{"ThreeChannelsAt100", 3, 100},
                                           LayoutCase{"SixChannelsAt1000", 6, 1000}),
                         testing::CaseName());

// Offsets of ±9e6 lie outside 24 bits and are clipped to 8388607 and -8388608.
TEST(SimStream, PayloadBytesCarrySevenBitsOfTheTwosComplementValue) {
  // Full-scale values through the encoding: the signal is clipped to 24 bits on either side.
  for (const auto& [offset, expected] :
       {std::pair{9.0e6, 8388607}, std::pair{-9.0e6, -8388608}, std::pair{-1.0, -1}, std::pair{0.0, 0}}) {
    sim::SimConfig config = SmallConfig(1, 4, 1);
    // The four fields are offset, frequency, amplitude and noise sigma. Here only the offset is
    // set, so every sample equals it after clipping.
    config.signals[0] = {offset, 1.0, 0.0, 0.0};
    const auto blocks = SplitBlocks(Generate(config).bytes);
    EXPECT_EQ(ValueAt(blocks[0].payload, 0), expected) << offset;
  }
  sim::SimConfig config = SmallConfig(1, 4, 1);
  // -1 has all 24 bits set. The bytes carry three full 7-bit groups (0x7F) and a last byte 0x07
  // that holds the remaining three bits.
  config.signals[0] = {-1.0, 1.0, 0.0, 0.0};
  EXPECT_EQ(SplitBlocks(Generate(config).bytes)[0].payload,
            (std::vector<std::uint8_t>{0x7F, 0x7F, 0x7F, 0x07}));
}

TEST(SimStream, HeaderParsesIntoTheConfiguredParameters) {
  sim::SimConfig config = SmallConfig(4, 1000, 1);
  config.gain = 128;
  config.deviceNumber = "01742";
  config.firmwareVersion = "V2.345";
  config.leapSeconds = 18;
  config.startGpsSeconds = GpsSecondsFromCivil(2024, 7, 9, 8, 7, 24);
  const std::string record = sim::BuildHeaderRecord(config, config.startGpsSeconds);
  AcquisitionState s;
  s.HeaderText.clear();
  // The header text is loaded into HeaderBytes the way received bytes would be, before ParseHeader
  // reads it.
  std::copy(record.begin(), record.end(), s.HeaderBytes.begin());
  s.HeaderLength = static_cast<std::int32_t>(record.size());
  ParseHeader(s);
  EXPECT_EQ(s.ChannelCount, 4);
  EXPECT_EQ(s.SampleRate, 1000);
  EXPECT_EQ(s.Gain, 128);
  EXPECT_EQ(s.DeviceNumber, "01742");
  EXPECT_EQ(s.FirmwareVersion, "V2.345");
  // 4 channels × 4 bytes give a 16-byte block payload.
  EXPECT_EQ(s.BlockPayloadLength, 16);
  // Keys in the device's order, every pair closed by ";", the start stamp in UTC.
  std::vector<std::string> keys;
  // Every pair must end in ';'. Its first seven characters, six letters and '=', are taken as its
  // key.
  for (std::size_t from = 0; from < record.size();) {
    const std::size_t end = record.find(';', from);
    ASSERT_NE(end, std::string::npos) << "unclosed pair in " << record;
    keys.push_back(record.substr(from, 7));
    from = end + 1;
  }
  std::vector<std::string> expected = {"HALD_V=", "DEV_NO=", "E_NAME="};
  for (auto k : HeaderKeyTable) expected.emplace_back(k);
  for (auto k : {"S_TIME=", "S_DATE=", "D_VOLT=", "E_VOLT=", "B_VOLT=", "DAT_NO="}) expected.emplace_back(k);
  EXPECT_EQ(keys, expected);
  // The start is GPS 08:07:24. Minus 18 leap seconds, that is UTC 08:07:06, and the date is
  // written yy/mm/dd.
  EXPECT_NE(record.find("S_TIME=08:07:06;S_DATE=24/07/09;"), std::string::npos) << record;
  EXPECT_LE(record.size(), 512u);
}

TEST(SimStream, PreambleIsBootLinesThenTheHeaderBlock) {
  const sim::SimConfig config = SmallConfig(3, 100, 1);
  // Each boot line travels in its own 0xF8 block, as "x", the line and CRLF. The header record
  // comes in a final 0xF0 block.
  const auto blocks = SplitBlocks(Generate(config).preamble);
  const auto lines = sim::BootLines(config);
  ASSERT_EQ(blocks.size(), lines.size() + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(blocks[i].marker, 0xF8);
    EXPECT_EQ(blocks[i].Text(), "x" + lines[i] + "\r\n");
  }
  EXPECT_EQ(blocks.back().marker, 0xF0);
  EXPECT_EQ(blocks.back().Text(), sim::BuildHeaderRecord(config, config.startGpsSeconds));

  sim::SimConfig bare = config;
  bare.bootText = false;
  bare.header = false;
  // With both boot text and header turned off, nothing comes before the first data block.
  EXPECT_TRUE(Generate(bare).preamble.empty());
}

TEST(SimSignal, OffsetSineAndNoiseHaveTheirConfiguredSizes) {
  // 40 s at 1000 samples/s gives 40000 samples, enough for the mean and sigma of channel 0 to
  // settle within these bounds.
  sim::SimConfig config = SmallConfig(2, 1000, 40);
  config.signals[0] = {-5000.0, 1.0, 0.0, 250.0};   // noise only
  config.signals[1] = {100.0, 5.0, 300000.0, 0.0};  // sine only
  const auto g = Generate(config);
  double sum = 0, sumSq = 0;
  std::int32_t lo = 0, hi = 0;
  std::size_t n = 0;
  for (const auto& s : g.truth)
    for (const auto& i : s.instants) {
      sum += i.values[0];
      sumSq += static_cast<double>(i.values[0]) * i.values[0];
      lo = std::min(lo, i.values[1]);
      hi = std::max(hi, i.values[1]);
      ++n;
    }
  const double mean = sum / static_cast<double>(n);
  // Population sigma computed as sqrt(E[x²] − mean²).
  const double sigma = std::sqrt(sumSq / static_cast<double>(n) - mean * mean);
  EXPECT_NEAR(mean, -5000.0, 5.0);
  EXPECT_NEAR(sigma, 250.0, 250.0 * 0.03);
  // The sine swings 300000 around the offset of 100: at most 300100 and at least −299900, within 2
  // for rounding.
  EXPECT_NEAR(hi, 300100, 2);
  EXPECT_NEAR(lo, -299900, 2);
  // The sine is at phase 0 at each whole second, so sample 0 of second 7 equals the offset, 100.
  EXPECT_EQ(g.truth[7].instants[0].values[1], 100);  // whole seconds start at phase 0
}

TEST(SimSignal, TheSameSeedGivesTheSameStreamAndFaultsLeaveTheValuesAlone) {
  const sim::SimConfig config = SmallConfig(3, 200, 5);
  EXPECT_EQ(Generate(config).bytes, Generate(config).bytes);
  sim::SimConfig other = config;
  other.seed = 2;
  EXPECT_NE(Generate(other).bytes, Generate(config).bytes);
  sim::SimConfig faulty = config;
  // Random short blocks, garbage and missing marks change the bytes sent. The values recorded in
  // the truth must stay those of the clean run.
  faulty.faults = {{sim::FaultKind::ShortBlock, 0.05, {}},
                   {sim::FaultKind::Garbage, 0.05, {}},
                   {sim::FaultKind::NoMark, 0.5, {}}};
  const auto clean = Generate(config).truth;
  const auto broken = Generate(faulty).truth;
  ASSERT_EQ(clean.size(), broken.size());
  for (std::size_t s = 0; s < clean.size(); ++s)
    for (std::size_t i = 0; i < clean[s].instants.size(); ++i)
      EXPECT_EQ(clean[s].instants[i].values, broken[s].instants[i].values);
}

int CountIf(const std::vector<RawBlock>& blocks, const std::function<bool(const RawBlock&)>& f) {
  return static_cast<int>(std::count_if(blocks.begin(), blocks.end(), f));
}
bool IsData(const RawBlock& b) {
  // Both plain data blocks (0x80) and second-mark blocks (0x9F) carry samples.
  return b.marker == 0x80 || b.marker == 0x9F;
}

// Each fault at second 1 of a three-second stream of 2 channels at 10 samples per second, against
// what the clean stream has.
TEST(SimFaults, EachFaultAtAGivenSecondChangesTheStreamAsDescribed) {
  // Two channels give 8-byte payloads, and 3 s × 10 samples give 30 data blocks. The truth reports
  // which instant was hit, here instant 5 of second 1.
  const struct {
    const char* spec;
    std::function<void(const std::vector<RawBlock>&, const std::vector<sim::SecondTruth>&)> check;
  } cases[] = {
      {"short@1",
       [](auto& b, auto& t) {
         EXPECT_EQ(CountIf(b, [](auto& x) { return IsData(x) && x.payload.size() < 8; }), 1);
         EXPECT_EQ(t[1].instants[5].fate, sim::BlockFate::Short);
       }},
      {"long@1",
       [](auto& b, auto&) {
         EXPECT_EQ(CountIf(b, [](auto& x) { return IsData(x) && x.payload.size() > 8; }), 1);
       }},
      {"drop@1",
       [](auto& b, auto& t) {
         EXPECT_EQ(CountIf(b, IsData), 29);
         EXPECT_EQ(t[1].instants[5].fate, sim::BlockFate::Dropped);
       }},
      {"badtag@1",
       [](auto& b, auto&) {
         EXPECT_EQ(CountIf(b, [](auto& x) { return x.marker == 0xA0 && x.Text().substr(41, 2) != "TM"; }), 1);
       }},
      {"garbage@1",
       [](auto& b, auto& t) {
         // Garbage comes as a block whose marker lies between 0xC0 and 0xDF. No data block changes
         // size.
         EXPECT_EQ(CountIf(b, [](auto& x) { return x.marker >= 0xC0 && x.marker <= 0xDF; }), 1);
         EXPECT_EQ(CountIf(b, [](auto& x) { return IsData(x) && x.payload.size() != 8; }), 0);
         EXPECT_GT(t[1].garbageBytes, 0);
       }},
      {"nomark@1",
       [](auto& b, auto&) { EXPECT_EQ(CountIf(b, [](auto& x) { return x.marker == 0x9F; }), 2); }},
      {"header@1",
       [](auto& b, auto&) { EXPECT_EQ(CountIf(b, [](auto& x) { return x.marker == 0xF0; }), 1); }},
      {"end@1",
       [](auto& b, auto& t) {
         // The stream stops in second 1 after six instants, and the last data block is cut to 4 of
         // its 8 bytes.
         ASSERT_EQ(t.size(), 2u);
         EXPECT_TRUE(t[1].suddenEnd);
         EXPECT_EQ(t[1].instants.size(), 6u);
         EXPECT_TRUE(IsData(b.back()));
         EXPECT_EQ(b.back().payload.size(), 4u);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    sim::SimCommand command;
    ASSERT_EQ(
        sim::ParseSimCommand(
            {"--out", "-", "--faults", c.spec, "--channels", "2", "--rate", "10", "--seconds", "3"}, command),
        "");
    const auto g = Generate(command.config);
    c.check(SplitBlocks(g.bytes), g.truth);
  }
}

TEST(SimFaults, RandomFaultsAreReportedInTheTruthAsSent) {
  // Three channels give 12-byte payloads, and 20 s × 100 samples give 2000 instants. Each
  // probability of 0.01 expects about 20 hits per fault kind.
  sim::SimConfig config = SmallConfig(3, 100, 20);
  config.faults = {{sim::FaultKind::ShortBlock, 0.01, {}},
                   {sim::FaultKind::LongBlock, 0.01, {}},
                   {sim::FaultKind::DropBlock, 0.01, {}}};
  const auto g = Generate(config);
  int shortSent = 0, longSent = 0, dropped = 0;
  for (const auto& s : g.truth)
    for (const auto& i : s.instants) {
      shortSent += i.fate == sim::BlockFate::Short;
      longSent += i.fate == sim::BlockFate::Long;
      dropped += i.fate == sim::BlockFate::Dropped;
    }
  const auto blocks = SplitBlocks(g.bytes);
  EXPECT_EQ(CountIf(blocks, [](auto& x) { return IsData(x) && x.payload.size() < 12; }), shortSent);
  EXPECT_EQ(CountIf(blocks, [](auto& x) { return IsData(x) && x.payload.size() > 12; }), longSent);
  EXPECT_EQ(CountIf(blocks, IsData), 2000 - dropped);
  for (int n : {shortSent, longSent, dropped}) {
    EXPECT_GT(n, 5);  // about 20 each
    EXPECT_LT(n, 45);
  }
}

TEST(SimGpsFix, NoGpsOrShiftBlocksBeforeTheFixAndTemperatureSentencesWhenAsked) {
  sim::SimConfig config = SmallConfig(1, 10, 6);
  config.gpsAfterSeconds = 2;
  config.temperatureEvery = 2;
  const auto g = Generate(config);
  EXPECT_TRUE(g.truth[0].gpsText.empty());
  // Before the fix there is no GPS text, and the shift is reported as −1.
  EXPECT_EQ(g.truth[1].shiftTicks, -1);
  const auto blocks = SplitBlocks(g.bytes);
  // Six seconds minus the two before the fix leave four GPS blocks and four shift blocks.
  EXPECT_EQ(CountIf(blocks, [](auto& x) { return x.marker == 0xA0; }), 4);
  EXPECT_EQ(CountIf(blocks, [](auto& x) { return x.marker == 0xB0; }), 4);
  // With temperatureEvery set to 2, seconds 2 and 4 start with ">RPT" and a temperature and second
  // 3 with ">RPV". The "TM" tag stays at column 41 either way.
  EXPECT_EQ(g.truth[2].gpsText.substr(0, 4), ">RPT");
  EXPECT_EQ(g.truth[2].gpsText.substr(4, 5), "+23.5");
  EXPECT_EQ(g.truth[2].gpsText.substr(41, 2), "TM");
  EXPECT_EQ(g.truth[3].gpsText.substr(0, 4), ">RPV");
  EXPECT_EQ(g.truth[4].gpsText.substr(0, 4), ">RPT");
}

TEST(SimShift, TheShiftDriftsSlowlyWithinFourteenBits) {
  // One sample per second for 401 s at 0.25 ticks/s drifts 100 ticks, starting 4 ticks below the
  // 14-bit wrap.
  sim::SimConfig config = SmallConfig(1, 1, 401);
  config.shiftStartTicks = 16380;
  config.shiftDriftTicksPerSecond = 0.25;
  const auto g = Generate(config);
  for (std::size_t i = 1; i < g.truth.size(); ++i) {
    // Adding 16384 before the modulo keeps the difference non-negative, so a step from 16383 to 0
    // counts as 1.
    const int step = (g.truth[i].shiftTicks - g.truth[i - 1].shiftTicks + 16384) % 16384;
    EXPECT_TRUE(step <= 3 || step >= 16384 - 3) << i;
  }
  // (16380 + 100) % 16384 = 96.
  EXPECT_NEAR(g.truth[400].shiftTicks, (16380 + 100) % 16384, 1);  // wrapped past 16383
}

TEST(SimOptions, BadOptionsAreRefusedWithAReason) {
  // Among those refused: no arguments at all, both --pty and --out, 7 channels, gain 129, a
  // two-digit or non-digit device number, 30 February, a signal for channel 7, an unknown fault, a
  // probability of 2, a negative second, and an unknown option.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--pty", "--out", "x"},
      {"--out", "-", "--channels", "7"},
      {"--out", "-", "--channels", "3x"},
      {"--out", "-", "--rate"},
      {"--out", "-", "--rate", "0"},
      {"--out", "-", "--gain", "129"},
      {"--out", "-", "--device-number", "12"},
      {"--out", "-", "--device-number", "12a"},
      {"--out", "-", "--seconds", "0"},
      {"--out", "-", "--start", "2024-02-30 00:00:00"},
      {"--out", "-", "--start", "yesterday"},
      {"--out", "-", "--signal", "7:noise=1"},
      {"--out", "-", "--signal", "volume=3"},
      {"--out", "-", "--signal", "noise=nan"},
      {"--out", "-", "--faults", "fire=0.1"},
      {"--out", "-", "--faults", "short=2"},
      {"--out", "-", "--faults", "short@-1"},
      {"--pty", "--realtime"},
      {"--out", "-", "--whatever"},
  };
  for (const auto& args : bad) {
    sim::SimCommand command;
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_NE(sim::ParseSimCommand(args, command), "") << joined;
  }
}

// Every option the usage lists is one the parser knows; given without its value, an option that
// takes one says so.
TEST(SimOptions, EveryOptionInTheUsageIsKnown) {
  const std::string usage = sim::SimUsage();
  int options = 0;
  // Option lines in the usage start with a newline and two spaces. The option name runs up to the
  // first space after it.
  for (std::size_t at = usage.find("\n  -"); at != std::string::npos; at = usage.find("\n  -", at + 1)) {
    const std::size_t begin = at + 3;
    const std::string option = usage.substr(begin, usage.find(' ', begin) - begin);
    // A value placeholder follows a single space; a description follows several spaces.
    const bool takesValue = usage[begin + option.size() + 1] != ' ';  // "--rate N", "--pty   create..."
    sim::SimCommand command;
    // Each option is given alone. It must be recognised, and one that needs a value must start its
    // reason with "<option> needs ".
    const std::string why = sim::ParseSimCommand({option}, command);
    EXPECT_EQ(why.find("unknown option"), std::string::npos) << option << ": " << why;
    if (takesValue) {
      // rfind with position 0 tests whether the reason starts with that text.
      EXPECT_EQ(why.rfind(option + " needs ", 0), 0u) << option << ": " << why;
    }
    ++options;
  }
  EXPECT_EQ(options, 20);
}

TEST(SimOptions, OptionsFillTheConfiguration) {
  sim::SimCommand c;
  ASSERT_EQ(sim::ParseSimCommand({"--pty",
                                  "--channels",
                                  "6",
                                  "--rate",
                                  "500",
                                  "--gain",
                                  "64",
                                  "--baud",
                                  "460800",
                                  "--device-number",
                                  "12345",
                                  "--seconds",
                                  "9",
                                  "--start",
                                  "2024-02-29 23:59:50",
                                  "--leap",
                                  "17",
                                  "--seed",
                                  "7",
                                  "--no-boot",
                                  "--no-header",
                                  "--gps-after",
                                  "3",
                                  "--signal",
                                  "2:offset=-10,freq=0.5,amp=7,noise=0",
                                  "--faults",
                                  "short=0.5,end@8"},
                                 c),
            "");
  EXPECT_TRUE(c.toPty);
  EXPECT_EQ(c.config.channels, 6);
  EXPECT_EQ(c.config.sampleRate, 500);
  EXPECT_EQ(c.config.gain, 64);
  EXPECT_EQ(c.config.deviceNumber, "12345");
  EXPECT_EQ(c.config.seconds, 9);
  EXPECT_EQ(c.config.startGpsSeconds, GpsSecondsFromCivil(2024, 2, 29, 23, 59, 50));
  EXPECT_EQ(c.config.leapSeconds, 17);
  EXPECT_EQ(c.config.seed, 7u);
  EXPECT_FALSE(c.config.bootText);
  EXPECT_FALSE(c.config.header);
  EXPECT_EQ(c.config.gpsAfterSeconds, 3);
  // "--signal 2:" sets signals[1], so channel numbers count from 1. Channel 1 keeps the default
  // amplitude.
  EXPECT_EQ(c.config.signals[1].offset, -10);
  EXPECT_EQ(c.config.signals[1].frequencyHz, 0.5);
  EXPECT_EQ(c.config.signals[1].amplitude, 7);
  EXPECT_EQ(c.config.signals[1].noiseSigma, 0);
  EXPECT_EQ(c.config.signals[0].amplitude, sim::ChannelSignal{}.amplitude);
  ASSERT_EQ(c.config.faults.size(), 2u);
  EXPECT_EQ(c.config.faults[0].kind, sim::FaultKind::ShortBlock);
  EXPECT_EQ(c.config.faults[0].probability, 0.5);
  // "end@8" asks for a sudden end at second 8. "short=0.5" gives a probability rather than a
  // second.
  EXPECT_EQ(c.config.faults[1].kind, sim::FaultKind::SuddenEnd);
  EXPECT_EQ(c.config.faults[1].atSecond, 8);
}

TEST(SimOptions, AStreamTheLineCannotCarryIsRefusedWithTheNumbers) {
  sim::SimCommand c;
  const std::string why = sim::ParseSimCommand({"--out", "-", "--channels", "6", "--rate", "4000"}, c);
  // The need is rate × (4 × channels + 1) + 80 = 4000 × 25 + 80 = 100080 bytes/s. At ten bits a
  // byte, 46080 bytes/s is what 460800 bit/s carries.
  EXPECT_NE(why.find("100080"), std::string::npos) << why;
  EXPECT_NE(why.find("46080"), std::string::npos) << why;
  // 115200 bit/s carry 11520 bytes/s: one channel at 2288 sps needs 2288 x 5 + 80 = 11520.
  EXPECT_EQ(sim::ParseSimCommand({"--out", "-", "--baud", "115200", "--channels", "1", "--rate", "2288"}, c),
            "");
  // 2289 × 5 + 80 = 11525 bytes/s, five more than 115200 bit/s can carry.
  EXPECT_NE(sim::ParseSimCommand({"--out", "-", "--baud", "115200", "--channels", "1", "--rate", "2289"}, c),
            "");
}

}  // namespace
}  // namespace velmont
