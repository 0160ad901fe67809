// Device text of any shape must never crash the decoders or break their invariants (run under
// AddressSanitizer and UBSan in the dev build). Fixed seed, so a failure repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>

#include "Gps.h"
#include "Header.h"
#include "TimeArith.h"

namespace velmont {
namespace {

// Text drawn mostly from the characters the formats use, so the keys and tags do occur.
std::string RandomText(std::mt19937& random, std::size_t maxLength, std::string_view alphabet) {
  std::string text(random() % (maxLength + 1), ' ');
  for (char& c : text)
    c = random() % 8 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
  return text;
}

TEST(Robustness, GpsBlocksOfAnyShape) {
  std::mt19937 random(20240601);
  const std::string example(GpsPlaceholderText);
  for (int i = 0; i < 3000; ++i) {
    AcquisitionState s;
    s.SaveStream = i % 2 == 0;
    s.NoDeviceHeader = i % 3 == 0;
    s.GpsPlaceholderWritten = i % 5 == 0;
    // Either a random text or the example with some characters replaced, cut at a random length.
    s.GpsText = i % 2 ? RandomText(random, 80, "0123456789>RPVTM;*<+-") : example;
    for (int k = 0; k < 6 && !s.GpsText.empty(); ++k)
      s.GpsText[random() % s.GpsText.size()] = static_cast<char>(random() % 256);
    s.GpsText.resize(std::min<std::size_t>(s.GpsText.size(), random() % 77));
    CheckGpsBlock(s);
    EXPECT_LE(s.GpsTime.SecondsOfDay.size(), 5u);
    EXPECT_LE(s.Temperature.size(), 5u);
    EXPECT_LE(s.FinalFileName.size(), 14u);
    for (char c : s.FinalFileName)
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-');
    if (s.GpsBlockError) continue;
    s.GpsBlockText = s.GpsText;
    s.ShiftSeconds = static_cast<std::int32_t>(random() % 400000) - 200000;
    ShiftGpsTime(s);
    ASSERT_GE(s.GpsBlockText.size(), 76u);
    EXPECT_EQ(s.GpsBlockText.substr(36, 2), CalcGpsChecksum(s.GpsBlockText.substr(1, 35)));
    EXPECT_EQ(s.GpsBlockText.substr(73, 2), CalcGpsChecksum(s.GpsBlockText.substr(40, 33)));
    EXPECT_LT(s.TimeParts.Hour, 24);
    EXPECT_LT(s.TimeParts.Minute, 60);
    EXPECT_LT(s.TimeParts.Second, 60);
  }
}

TEST(Robustness, HeaderRecordsOfAnyShape) {
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    AcquisitionState s;
    const std::string text =
        RandomText(random, 120, "HALD_V=DEV_NO=P_AMPL=CH_NUM=S_RATE=;0123456789") + (i % 2 ? "CH_NUM=" : "");
    s.HeaderLength = static_cast<std::int32_t>(text.size());
    std::copy(text.begin(), text.end(), s.HeaderBytes.begin());
    ParseHeader(s);
    EXPECT_EQ(s.HeaderText, text);
    EXPECT_LE(s.FirmwareVersion.size(), 31u);
    EXPECT_LE(s.DeviceNumber.size(), 5u);
    LimitToSupportedRange(s);
    EXPECT_GE(s.ChannelCount, 1);
    EXPECT_LE(s.ChannelCount, 6);
    EXPECT_GE(s.SampleRate, 1);
    EXPECT_LE(s.SampleRate, 4000);
    EXPECT_EQ(s.BlockPayloadLength, s.ChannelCount * 4);
  }
}

}  // namespace
}  // namespace velmont
