// Framing of the device's byte stream: each case is fed whole, byte by byte and at every chunk
// size, and must give the same window writes, the same recorded bytes and the same files.
#include <gtest/gtest.h>

#include <functional>

#include "CaseName.h"
#include "LoopTestUtil.h"

namespace velmont::testing {
namespace {

// Events are compared as strings, so case tables can list them and failures print readably.
std::string Ev(const ViewEvent& e) {
  return ToString(e);
}

// One table row holds the input fed to the loop, the expected recorded stream, block counts, memo
// lines, ordered window writes and optional extra checks.
struct FramingCase {
  const char* name;
  const char* why;
  Bytes input;
  LoopSetup setup{};
  Bytes recorded{};  // the stream bytes of the finished recording
  // These are compared with GoodBlockCount and BlockErrorCount after the whole-input run.
  int goodBlocks;
  int blockErrors;
  std::vector<std::string> memo{};
  std::vector<std::string> events{};  // these writes, in this order (others may come between)
  // This runs only on the whole-input run, for checks that fit no other field.
  std::function<void(const LoopOutcome&)> more = nullptr;
};

// With the default three channels, a correct data block carries 12 payload bytes, 4 per channel.
const Bytes P12 = Payload(12);
// These are the characters of one full GPS block whose time shows as 12:34:56 and whose satellite
// label shows 07.
const std::string Gps1 = GpsChars("123456", "07");

// Marker bytes in the inputs: 80 and 9F both open data blocks, A0 opens GPS, B0 opens a time
// shift, F0 a header and F8 boot text, while E0 and EF are skipped together with what follows
// them.
std::vector<FramingCase> Cases() {
  LoopSetup notSaving;
  // Cases with this setup record nothing, so their expected stream is empty, and GPS blocks are
  // taken by a fixed character count.
  notSaving.saveStream = false;
  LoopSetup twoPerSecond;
  // At 2 blocks per second, the third block of SecondComplete starts a new second.
  twoPerSecond.sampleRate = 2;
  std::string header600 = "HALD_V=V1.2;DEV_NO=123;";
  // Two pairs followed by 'x' filler make 600 bytes, 88 more than the 512 that a header keeps.
  header600.resize(600, 'x');

  // In BootLineAt255, 255 bytes follow F8 before the line ends. The first byte after each F8 never
  // reaches the memo, so the line holds 254 characters, and the leftover "cd" is neither listed
  // nor recorded.
  return {
      {.name = "BeginsMidBlock",
       .why = "bytes before the first marker are dropped; the first marker is recorded",
       .input = Hex("05 06 07") + Hex("80") + P12 + Hex("80") + P12,
       .recorded = Hex("80") + P12 + Hex("80") + P12,
       .goodBlocks = 1,
       .blockErrors = 0},
      {.name = "CorrectBlocks",
       .why =
           "12 bytes then a marker is a correct block; the last pushed-back marker waits for one more byte",
       .input = Hex("80") + P12 + Hex("9F") + P12 + Hex("80"),
       .recorded = Hex("80") + P12 + Hex("9F") + P12,
       .goodBlocks = 2,
       .blockErrors = 0},
      {.name = "BackToBackMarkers",
       .why = "the second marker ends an empty block (an error of 0 bytes) and starts the next",
       .input = Hex("80") + P12 + Hex("80 80") + P12 + Hex("80"),
       .recorded = Hex("80") + P12 + Hex("80 80") + P12,
       .goodBlocks = 2,
       .blockErrors = 1,
       .events = {Ev(ViewEvent::MakeText(Control::BlockErrorLabel, "1"))},
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             // Across the error cases, the first field equals the good blocks counted before the
             // error: 1 here, and 0 in ElevenBytes and OverlongBlock. 0 Bytes means the second
             // marker closed an empty block.
             EXPECT_EQ(s.BlockErrorLine, ";1;0 Bytes");
           }},
      {.name = "ElevenBytes",
       .why = "three channels and 11 bytes before the marker report 11 bytes",
       .input = Hex("80") + Payload(11) + Hex("80") + P12 + Hex("80"),
       .recorded = Hex("80") + Payload(11) + Hex("80") + P12,
       .goodBlocks = 1,
       .blockErrors = 1,
       .events = {Ev(ViewEvent::MakeText(Control::BlockErrorLabel, "1"))},
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             // 11 bytes is one short of the 12 that three channels need.
             EXPECT_EQ(s.BlockErrorLine, ";0;11 Bytes");
           }},
      {.name = "OverlongBlock",
       .why = "a block without a marker is cut after 13 bytes; what follows is skipped up to the next marker",
       .input = Hex("80") + Payload(13) + Hex("01 02") + Hex("80") + P12 + Hex("80"),
       .recorded = Hex("80") + Payload(13) + Hex("01 02 80") + P12,
       .goodBlocks = 1,
       .blockErrors = 1,
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             // The cut falls at 13 bytes, one past a full payload, so 13 is reported.
             EXPECT_EQ(s.BlockErrorLine, ";0;13 Bytes");
           }},
      {.name = "StrayMarkers",
       .why = "0xE0 and 0xEF are recorded and skipped with the bytes after them",
       .input = Hex("80") + P12 + Hex("E0 01 02 EF 03") + Hex("80") + P12 + Hex("80"),
       .recorded = Hex("80") + P12 + Hex("E0 01 02 EF 03 80") + P12,
       .goodBlocks = 2,
       .blockErrors = 0},
      {.name = "SecondComplete",
       .why = "a full second of blocks goes to the plot and the second's count starts over",
       .input = Hex("80") + P12 + Hex("80") + P12 + Hex("80") + P12 + Hex("80"),
       .setup = twoPerSecond,
       .recorded = Hex("80") + P12 + Hex("80") + P12 + Hex("80") + P12,
       .goodBlocks = 3,
       .blockErrors = 0,
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             // Two of the three blocks fill a second at 2 per second, and the third starts the
             // next, leaving 1.
             EXPECT_EQ(s.SecondSampleCount, 1);
           }},
      {.name = "GpsRecorded76",
       .why = "while recording a GPS block is ended by its 76th character",
       .input = Hex("A0") + Ascii(Gps1) + Hex("80") + P12 + Hex("80"),
       .recorded = Hex("A0") + Ascii(Gps1) + Hex("80") + P12,
       .goodBlocks = 1,
       .blockErrors = 0,
       .events = {Ev(ViewEvent::MakeText(Control::GPSLabel, "12:34:56")),
                  Ev(ViewEvent::MakeText(Control::SatLabel, "07"))},
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             EXPECT_EQ(s.GpsText, Gps1);
             // One data block followed the GPS block, so the count since it is 1.
             EXPECT_EQ(s.BlocksSinceGpsBlock, 1);
           }},
      {.name = "GpsRecordedShort",
       .why = "60 characters and a marker give 61 characters, the marker's last; the marker is recorded once",
       .input = Hex("A0") + Ascii(Gps1.substr(0, 60)) + Hex("80") + P12 + Hex("80"),
       .recorded = Hex("A0") + Ascii(Gps1.substr(0, 60)) + Hex("80") + P12,
       .goodBlocks = 1,
       .blockErrors = 0,
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             ASSERT_EQ(s.GpsText.size(), 61u);
             // The 0x80 that cut the block is its 61st character and also the next data block's
             // marker, yet the recorded bytes hold it only once.
             EXPECT_EQ(static_cast<std::uint8_t>(s.GpsText.back()), 0x80);
           }},
      {.name = "GpsNotRecorded",
       .why = "without recording exactly 70 characters are taken; the rest is stray",
       .input = Hex("A0") + Ascii(Gps1) + Hex("80") + P12 + Hex("80"),
       .setup = notSaving,
       .recorded = {},
       .goodBlocks = 1,
       .blockErrors = 0,
       .events = {Ev(ViewEvent::MakeText(Control::GPSLabel, "12:34:56"))},
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             // Without recording, only the first 70 characters are kept, and the remaining
             // characters are handled as stray bytes.
             EXPECT_EQ(s.GpsText, Gps1.substr(0, 70));
           }},
      {.name = "TimeShift",
       .why = "two bytes taken without a marker test, recorded, shown in microseconds",
       .input = Hex("B0 01 02") + Hex("80") + P12 + Hex("80"),
       .recorded = Hex("B0 01 02 80") + P12,
       .goodBlocks = 1,
       .blockErrors = 0,
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             EXPECT_EQ(s.ShiftByteHigh, 0x01);
             EXPECT_EQ(s.ShiftByteLow, 0x02);
             EXPECT_TRUE(s.TimeShiftReceived);
             // The shown text is derived from the two bytes, so it is built from ShiftMicroseconds
             // rather than written as a fixed number.
             EXPECT_TRUE(ContainsInOrder(
                 o.events, {Ev(ViewEvent::MakeText(Control::ShiftValLabel,
                                                   std::to_string(s.ShiftMicroseconds) + " usec"))}));
           }},
      {.name = "HeaderPairs",
       .why =
           "the header's pairs go to the memo; the unterminated E_NAME does not; the header is not recorded",
       .input =
           Hex("80") + P12 + Hex("F0") + Ascii("HALD_V=V1.2;DEV_NO=123;E_NAME") + Hex("80") + P12 + Hex("80"),
       .recorded = Hex("80") + P12,
       .goodBlocks = 1,
       .blockErrors = 0,
       .memo = {"HALD_V=V1.2", "DEV_NO=123"},
       .events = {Ev(ViewEvent::MakeText(Control::DevNoLabel, "123")),
                  Ev(ViewEvent::MakeText(Control::VersionLabel, "V1.2")),
                  Ev(ViewEvent::MakeChecked(Control::LoadExtCheckBox, false)),
                  Ev(ViewEvent::MakeColour(Control::LoadExtCheckBox, clLime)),
                  Ev(ViewEvent::MakeColour(Control::StatusBar, clLime)),
                  Ev(ViewEvent::MakeText(Control::StatusBar, " VORN Header received ")),
                  Ev(ViewEvent::MakeAppend(Control::BootMemo, "HALD_V=V1.2")),
                  Ev(ViewEvent::MakeAppend(Control::BootMemo, "DEV_NO=123"))},
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             // 29 bytes: 12 for "HALD_V=V1.2;", 11 for "DEV_NO=123;" and 6 for the unterminated
             // "E_NAME".
             EXPECT_EQ(s.HeaderLength, 29);
             EXPECT_FALSE(s.NoDeviceHeader);
             EXPECT_EQ(s.DeviceNumber, "123");
           }},
      {.name = "HeaderChangesChannels",
       .why = "after a header of two channels an 8-byte block is correct",
       .input = Hex("F0") + Ascii("CH_NUM=2;") + Hex("80") + Payload(8) + Hex("80"),
       .recorded = Hex("80") + Payload(8),
       .goodBlocks = 1,
       .blockErrors = 0,
       .memo = {"CH_NUM=2"},
       .events = {Ev(ViewEvent::MakeText(Control::ChanComboBox, "2"))},
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             // Two channels of 4 bytes give an 8-byte payload, and the marker that ended the
             // header opens this block and is recorded.
             EXPECT_EQ(s.BlockPayloadLength, 8);
           }},
      {.name = "HeaderCutAt512",
       .why = "a 600-byte header is cut at 512; the other 88 bytes are stray and recorded",
       .input = Hex("F0") + Ascii(header600) + Hex("80") + P12 + Hex("80"),
       .recorded = Ascii(std::string(88, 'x')) + Hex("80") + P12,
       .goodBlocks = 1,
       .blockErrors = 0,
       .memo = {"HALD_V=V1.2", "DEV_NO=123"},
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             // The header keeps 512 bytes, and the 88 after it appear in the recorded stream.
             EXPECT_EQ(s.HeaderLength, 512);
           }},
      {.name = "BootText",
       .why = "boot lines go to the memo with their CR; LF is skipped; nothing of boot text is recorded",
       .input = Hex("F8") + Ascii("xReady\r\n") + Hex("F8") + Ascii("xGo\r\n") + Hex("80") + P12 + Hex("80"),
       .recorded = Hex("80") + P12,
       .goodBlocks = 1,
       .blockErrors = 0,
       .memo = {"Ready\r", "Go\r"},
       .events = {Ev(ViewEvent::MakeVisible(Control::TVelmontBootForm, true)),
                  Ev(ViewEvent::MakeAppend(Control::BootMemo, "Ready\r")),
                  Ev(ViewEvent::MakeAppend(Control::BootMemo, "Go\r")),
                  Ev(ViewEvent::MakeVisible(Control::TVelmontForm, true))}},
      {.name = "BootLineAt255",
       .why = "a boot line without CR ends at its 255th byte",
       .input = Hex("F8") + Ascii(std::string(254, 'a') + "bcd") + Hex("80") + P12 + Hex("80"),
       .recorded = Hex("80") + P12,
       .goodBlocks = 1,
       .blockErrors = 0,
       .memo = {std::string(253, 'a') + "b"}},
      // A stop in the middle of each block kind.
      {.name = "StopInData",
       .why = "a data block cut by the stop is neither decoded nor counted; its bytes are recorded",
       .input = Hex("80") + P12 + Hex("80") + Payload(5),
       .recorded = Hex("80") + P12 + Hex("80") + Payload(5),
       .goodBlocks = 1,
       .blockErrors = 0},
      {.name = "StopInGpsRecorded",
       .why = "a GPS block cut by the stop is not decoded; its characters are recorded",
       .input = Hex("80") + P12 + Hex("A0") + Ascii(Gps1.substr(0, 30)),
       .recorded = Hex("80") + P12 + Hex("A0") + Ascii(Gps1.substr(0, 30)),
       .goodBlocks = 1,
       .blockErrors = 0,
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             // The GPS block never completed, so no data block was counted after one.
             EXPECT_EQ(s.BlocksSinceGpsBlock, 0);
           }},
      {.name = "StopInGpsNotRecorded",
       .why = "70 characters waiting are not taken: the block waits for 71",
       .input = Hex("A0") + Ascii(Gps1.substr(0, 70)),
       .setup = notSaving,
       .recorded = {},
       .goodBlocks = 0,
       .blockErrors = 0,
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             // 70 characters are present but no 71st, so no GPS text is taken.
             EXPECT_TRUE(s.GpsText.empty());
           }},
      {.name = "StopInShift",
       .why = "one shift byte of two: not decoded",
       .input = Hex("B0 01"),
       .recorded = Hex("B0"),
       .goodBlocks = 0,
       .blockErrors = 0,
       .more =
           [](const LoopOutcome& o) {
             const AcquisitionState& s = *o.state;
             // Only the B0 marker was recorded; the single byte held after it is not in the
             // recorded stream.
             EXPECT_FALSE(s.TimeShiftReceived);
           }},
      {.name = "StopInBootLine",
       .why = "the line so far is still listed and the main window comes back",
       .input = Hex("F8") + Ascii("xRea"),
       .recorded = {},
       .goodBlocks = 0,
       .blockErrors = 0,
       .memo = {"Rea"},
       .events = {Ev(ViewEvent::MakeAppend(Control::BootMemo, "Rea")),
                  Ev(ViewEvent::MakeVisible(Control::TVelmontForm, true))}},
      {.name = "StopInBootSkip",
       .why = "the skip ends at once; the boot marker is not recorded",
       .input = Hex("F8") + Ascii("xGo\r\n"),
       .recorded = {},
       .goodBlocks = 0,
       .blockErrors = 0,
       .memo = {"Go\r"},
       .events = {Ev(ViewEvent::MakeVisible(Control::TVelmontForm, true))}}};
}

// Parameterised by FramingCase, so every row runs through the same checks.
class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, SameResultAtEveryChunkSize) {
  const FramingCase& c = GetParam();
  SCOPED_TRACE(c.why);
  // Chunk size 0 feeds the whole input at once, and this run is the one checked against the table.
  const LoopOutcome whole = RunLoop(c.input, 0, c.setup);
  EXPECT_EQ(RecordedStream(whole), c.recorded);
  EXPECT_EQ(whole.state->GoodBlockCount, c.goodBlocks);
  EXPECT_EQ(whole.state->BlockErrorCount, c.blockErrors);
  EXPECT_EQ(whole.memo, c.memo);
  // The listed events must appear as a subsequence, so other writes may come between them.
  EXPECT_TRUE(ContainsInOrder(whole.events, c.events)) << ::testing::PrintToString(whole.events);
  EXPECT_TRUE(whole.ended);
  if (c.more) c.more(whole);

  // Every chunk size from 1 byte up to the whole input must match the whole run exactly, so no
  // result may depend on where a read boundary falls.
  for (std::size_t chunk = 1; chunk <= c.input.size(); ++chunk) {
    const LoopOutcome split = RunLoop(c.input, chunk, c.setup);
    // ASSERT stops at the first chunk size that differs and reports it.
    ASSERT_EQ(split.events, whole.events) << "chunk " << chunk;
    ASSERT_EQ(split.streamBuffer, whole.streamBuffer) << "chunk " << chunk;
    ASSERT_EQ(split.files, whole.files) << "chunk " << chunk;
    ASSERT_EQ(split.memo, whole.memo) << "chunk " << chunk;
  }
}

// The fourth argument names each instance through CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, Framing, ::testing::ValuesIn(Cases()), CaseName());

}  // namespace
}  // namespace velmont::testing
