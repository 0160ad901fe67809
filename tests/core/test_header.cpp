// The header record: fixed-position parsing of a received record, the two local builders, and the
// limits of what the rest of the system can work with.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Constants.h"
#include "Header.h"

namespace velmont {
namespace {

// Stands in for a received header: the record's bytes go into HeaderBytes and its length into
// HeaderLength. HeaderText is left for ParseHeader to fill.
void Receive(AcquisitionState& s, const std::string& record) {
  s.HeaderLength = static_cast<std::int32_t>(record.size());
  std::copy(record.begin(), record.end(), s.HeaderBytes.begin());
}

// HeaderBytes holds exactly HeaderText, HeaderLength long.
void ExpectInvariant(const AcquisitionState& s) {
  ASSERT_EQ(s.HeaderLength, static_cast<std::int32_t>(s.HeaderText.size()));
  ASSERT_LE(s.HeaderLength, HeaderCapacity);
  EXPECT_EQ(std::string(s.HeaderBytes.begin(), s.HeaderBytes.begin() + s.HeaderLength), s.HeaderText);
}

// These keys follow S_RATE, so every rate value in Record ends at a ';'.
const std::string Tail = ";D_FILT=31;S_TIME=11:11:00;S_DATE=11/11/11";

// Builds a device-style record with the five values ParseHeader reads, each placed behind its own
// key.
std::string Record(const std::string& version, const std::string& devNo, const std::string& gain,
                   const std::string& channels, const std::string& rate) {
  return "HALD_V=" + version + ";DEV_NO=" + devNo + ";E_NAME=N/A;P_AMPL=" + gain + ";CH_NUM=" + channels +
         ";S_RATE=" + rate + Tail;
}

// Values sit at fixed places behind their keys and are cut to the widths the parser takes, not
// refused. For example, gain "1024" gives 1, rate "12345" gives 123, channels "12" gives 1, and a
// 40-character version keeps 31 characters.
TEST(ParseHeader, FixedPositionTable) {
  const struct {
    std::string record;
    std::string version, devNo;
    std::int32_t gain, channels, rate;
    const char* why;
  } cases[] = {
      {Record("V1.234", "017", "128", "4", "1000"), "V1.234", "017", 128, 4, 1000,
       "the device's usual record"},
      {Record("V1", "017", "1", "3", "25"), "V1", "017", 1, 3, 25, "one-digit gain, two-digit rate"},
      {Record("V1", "017", "64", "3", "250"), "V1", "017", 64, 3, 250, "two-digit gain, three-digit rate"},
      {Record("V1", "017", "128", "3", "4000"), "V1", "017", 128, 3, 4000,
       "three-digit gain, four-digit rate"},
      {Record("V1", "123456", "16", "3", "100"), "V1", "123", 16, 3, 100,
       "six digits: no ';' tested, first three"},
      {Record("V1", "12345", "16", "3", "100"), "V1", "12345", 16, 3, 100, "five digits taken whole"},
      {Record("V1", "1234", "16", "3", "100"), "V1", "1234", 16, 3, 100, "four digits"},
      {Record("V1", "017", "16", "12", "100"), "V1", "017", 16, 1, 100,
       "two-digit channel count: first digit"},
      {Record(std::string(40, 'v'), "017", "16", "3", "100"), std::string(31, 'v'), "017", 16, 3, 100,
       "a 40-character version keeps 31"},
      {Record("V1", "017", "1024", "3", "100"), "V1", "017", 1, 3, 100,
       "a four-digit gain is cut to one digit"},
      {Record("V1", "017", "16", "3", "12345"), "V1", "017", 16, 3, 123, "a five-digit rate is cut to three"},
  };
  for (const auto& c : cases) {
    AcquisitionState s;
    Receive(s, c.record);
    ParseHeader(s);
    EXPECT_EQ(s.FirmwareVersion, c.version) << c.why;
    EXPECT_EQ(s.DeviceNumber, c.devNo) << c.why;
    EXPECT_EQ(s.Gain, c.gain) << c.why;
    EXPECT_EQ(s.ChannelCount, c.channels) << c.why;
    EXPECT_EQ(s.SampleRate, c.rate) << c.why;
    // Four payload bytes per channel: 4 channels give 16.
    EXPECT_EQ(s.BlockPayloadLength, c.channels * 4) << c.why;
    // The received record becomes HeaderText unchanged.
    EXPECT_EQ(s.HeaderText, c.record) << c.why;
    ExpectInvariant(s);
  }
}

TEST(ParseHeader, ValuesAtTheEndOfTheRecord) {
  AcquisitionState s;
  // Keys may come in any order. A device-number field shorter than three digits takes the ';' that
  // follows it.
  Receive(s, "CH_NUM=5;HALD_V=V2.0;S_RATE=500;DEV_NO=42;P_AMPL=8");  // no ';' after the last value
  ParseHeader(s);
  EXPECT_EQ(s.ChannelCount, 5);
  EXPECT_EQ(s.FirmwareVersion, "V2.0");
  EXPECT_EQ(s.SampleRate, 500);
  EXPECT_EQ(s.DeviceNumber, "42;");  // device numbers have 3 to 5 digits: a shorter one takes its ";"
  EXPECT_EQ(s.Gain, 8);

  // The same state is reused. HeaderLength shrinks to 9, so the earlier record's bytes past that
  // length no longer count.
  Receive(s, "HALD_V=V3");  // the version runs to the end of the text
  ParseHeader(s);
  EXPECT_EQ(s.FirmwareVersion, "V3");
}

// The five keys are absent, so their values stay, but the payload length is still recomputed: 2
// channels give 8.
TEST(ParseHeader, MissingKeysKeepTheirValues) {
  AcquisitionState s;
  s.ChannelCount = 2;
  s.Gain = 32;
  s.SampleRate = 250;
  s.DeviceNumber = "000";
  s.FirmwareVersion = "n/a";
  Receive(s, "E_NAME=N/A;D_FILT=31;S_TIME=11:11:00");
  ParseHeader(s);
  EXPECT_EQ(s.ChannelCount, 2);
  EXPECT_EQ(s.Gain, 32);
  EXPECT_EQ(s.SampleRate, 250);
  EXPECT_EQ(s.DeviceNumber, "000");
  EXPECT_EQ(s.FirmwareVersion, "n/a");
  EXPECT_EQ(s.BlockPayloadLength, 8);
  ExpectInvariant(s);
}

// Channels are clamped to 1..6 and the rate to 1..4000. Each clamped value adds a phrase to the
// text, joined by "; " with a blank at each end, and in-range values give "". The payload follows
// the channel count actually used: 9 channels become 6, giving 24.
TEST(LimitToSupportedRange, Table) {
  const struct {
    std::int32_t channels, rate;
    std::int32_t usedChannels, usedRate;
    const char* text;
  } cases[] = {
      {3, 100, 3, 100, ""},
      {6, 4000, 6, 4000, ""},
      {1, 1, 1, 1, ""},
      {9, 100, 6, 100, " Channel count 9 not supported: 6 used "},
      {0, 100, 1, 100, " Channel count 0 not supported: 1 used "},
      {3, 5000, 3, 4000, " Sample rate 5000 not supported: 4000 used "},
      {3, 0, 3, 1, " Sample rate 0 not supported: 1 used "},
      {7, -5, 6, 1, " Channel count 7 not supported: 6 used; Sample rate -5 not supported: 1 used "},
  };
  for (const auto& c : cases) {
    AcquisitionState s;
    s.ChannelCount = c.channels;
    s.SampleRate = c.rate;
    // Zeroed so each row proves the payload is set even when nothing is clamped.
    s.BlockPayloadLength = 0;
    EXPECT_EQ(LimitToSupportedRange(s), c.text);
    EXPECT_EQ(s.ChannelCount, c.usedChannels);
    EXPECT_EQ(s.SampleRate, c.usedRate);
    EXPECT_EQ(s.BlockPayloadLength, c.usedChannels * 4);
  }
}

// ParseHeader takes the device's 9 unchanged, and only the later clamp reduces it to 6.
TEST(ParseHeader, ChannelCountFromTheDeviceIsLimited) {
  AcquisitionState s;
  Receive(s, Record("V1", "017", "16", "9", "100"));
  ParseHeader(s);
  EXPECT_EQ(LimitToSupportedRange(s), " Channel count 9 not supported: 6 used ");
  EXPECT_EQ(s.ChannelCount, 6);
  EXPECT_EQ(s.BlockPayloadLength, 24);
}

// Reproduces the record shape BuildHeaderFromConfig builds: HeaderPrefix, the parameter pairs,
// then StampTail.
std::string ConfigRecord(const std::string& parameters) {
  return std::string(HeaderPrefix) + parameters + std::string(StampTail);
}

// The table's keys after S_RATE, with their defaults in table order; GPS_PO defaults to N/A, the
// others to 0.
const std::string DefaultsAfterRate =
    "D_FILT=0;C_MODE=0;A_CHOP=0;F_TIME=0;GPS_TI=0;GPS_OF=0;A_FILT=0;A_PHAS=0;GPS_ON=0;ACQ_ON=0;PLL_XO=0;"
    "V_TCXO=0;GPS_PO=N/A;";

// Each key of the builder's table is written in table order, either from every config line with
// that key in the given order, or as key=0. Only the three numeric keys change settings, and
// defaults written into the record do not. For example, CH_NUM=0 in the record leaves ChannelCount
// at 3.
TEST(BuildHeaderFromConfig, RecordTable) {
  const struct {
    std::vector<std::string> lines;
    std::string parameters;  // between HeaderPrefix and StampTail
    std::int32_t gain, channels, rate;
    const char* why;
  } cases[] = {
      {{"P_AMPL=32", "CH_NUM=4", "S_RATE=500"},
       "P_AMPL=32;CH_NUM=4;S_RATE=500;" + DefaultsAfterRate,
       32,
       4,
       500,
       "the three numeric keys"},
      {{"P_AMPL=32", "P_AMPL=64"},
       "P_AMPL=32;P_AMPL=64;CH_NUM=0;S_RATE=0;" + DefaultsAfterRate,
       64,
       3,
       100,
       "a key given twice: both pairs in order, the last sets the value"},
      {{"P_AMPL=16 "},
       "P_AMPL=16 ;CH_NUM=0;S_RATE=0;" + DefaultsAfterRate,
       16,
       3,
       100,
       "a trailing blank stays in the record"},
      {{"GPS_PO=52N13E", "D_FILT=7", "HALD_V=V9", "S_TIME=12:00:00", "p_ampl=8", "junk"},
       "P_AMPL=0;CH_NUM=0;S_RATE=0;D_FILT=7;C_MODE=0;A_CHOP=0;F_TIME=0;GPS_TI=0;GPS_OF=0;A_FILT=0;A_PHAS=0;"
       "GPS_ON=0;ACQ_ON=0;PLL_XO=0;V_TCXO=0;GPS_PO=52N13E;",
       16,
       3,
       100,
       "table order, not file order; other keys and small letters do not reach the record"},
      {{},
       "P_AMPL=0;CH_NUM=0;S_RATE=0;" + DefaultsAfterRate,
       16,
       3,
       100,
       "no usable lines: defaults, and the settings keep their values"},
  };
  for (const auto& c : cases) {
    AcquisitionState s;  // 3 channels, gain 16, 100 samples per second
    s.ConfigLines = c.lines;
    // The builder is given the line count along with the lines.
    s.ConfigLineCount = static_cast<std::int32_t>(c.lines.size());
    BuildHeaderFromConfig(s);
    EXPECT_EQ(s.HeaderText, ConfigRecord(c.parameters)) << c.why;
    EXPECT_EQ(s.Gain, c.gain) << c.why;
    EXPECT_EQ(s.ChannelCount, c.channels) << c.why;
    EXPECT_EQ(s.SampleRate, c.rate) << c.why;
    EXPECT_EQ(s.BlockPayloadLength, c.channels * 4) << c.why;
    ExpectInvariant(s);
  }
}

// A line that would push the record past 512 characters is left out, so StampTail still ends it.
// The 300-character D_FILT fits; the later 200-character GPS_PO does not. Gain and rate from lines
// that fit are still taken.
TEST(BuildHeaderFromConfig, OverlongLinesAreLeftOutSoTheStampTailStays) {
  AcquisitionState s;
  s.ConfigLines = {"E_NAME=x", "P_AMPL=8", "D_FILT=" + std::string(300, '1'),
                   "GPS_PO=" + std::string(200, 'p'), "S_RATE=200"};
  s.ConfigLineCount = 5;
  BuildHeaderFromConfig(s);
  ExpectInvariant(s);
  EXPECT_LE(s.HeaderText.size(), 512u);
  EXPECT_TRUE(s.HeaderText.ends_with(StampTail));
  EXPECT_NE(s.HeaderText.find("D_FILT=111"), std::string::npos);  // fits and is kept
  EXPECT_EQ(s.HeaderText.find("GPS_PO="), std::string::npos);     // would not fit: left out
  EXPECT_EQ(s.Gain, 8);
  EXPECT_EQ(s.SampleRate, 200);
}

// The start-up channel count and rate already match SettingsTemplate, so only "P_AMPL=1;" changes,
// to "P_AMPL=16;", giving 257 characters.
TEST(BuildHeaderFromSettings, Records) {
  AcquisitionState s;  // start-up settings: 3 channels, gain 16, 100 samples per second
  BuildHeaderFromSettings(s);
  std::string expected = std::string(HeaderPrefix) + std::string(SettingsTemplate);
  expected.replace(expected.find("P_AMPL=1;"), 9, "P_AMPL=16;");
  EXPECT_EQ(s.HeaderText, expected);
  EXPECT_EQ(s.HeaderLength, 257);
  ExpectInvariant(s);

  s.Gain = 128;
  s.SampleRate = 25;
  s.ChannelCount = 6;
  s.DeviceNumber = "017";
  BuildHeaderFromSettings(s);
  EXPECT_NE(s.HeaderText.find(";P_AMPL=128;CH_NUM=6;S_RATE=25;D_FILT=31;"), std::string::npos);
  // The prefix is unchanged, so DeviceNumber "017" is not placed in the record.
  EXPECT_TRUE(s.HeaderText.starts_with(HeaderPrefix));  // the device number is not taken in
  ExpectInvariant(s);
  // A four-digit rate fits the template, and building the record leaves the settings as they were.
  s.SampleRate = 4000;
  BuildHeaderFromSettings(s);
  EXPECT_NE(s.HeaderText.find(";S_RATE=4000;"), std::string::npos);
  EXPECT_EQ(s.Gain, 128);
  EXPECT_EQ(s.DeviceNumber, "017");
  ExpectInvariant(s);
}

}  // namespace
}  // namespace velmont
