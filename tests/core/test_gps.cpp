// GPS block decoding: fixed-width fields, the temperature tag, the validity check and what the
// first GPS block of a recording arms.
#include <gtest/gtest.h>

#include <string>

#include "Constants.h"
#include "Gps.h"
#include "RecordTestUtil.h"
#include "Recording.h"

namespace velmont {
namespace {

// The library's placeholder text serves as a well-formed block. Every variant below splices text
// into it at fixed offsets, so the expected fields follow from those offsets.
const std::string Example(GpsPlaceholderText);

// Gathers the text fields CheckGpsBlock writes, so that a whole decode can be compared with one
// EXPECT_EQ; the defaulted == compares member by member.
struct Fields {
  std::string seconds, hour, minute, second, day, month, year, leap, satellites;
  friend bool operator==(const Fields&, const Fields&) = default;
};
// Lets gtest show a mismatch as seconds|h:m:s|d.m.y|leap|satellites.
std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << f.seconds << "|" << f.hour << ":" << f.minute << ":" << f.second << "|" << f.day << "."
            << f.month << "." << f.year << "|" << f.leap << "|" << f.satellites;
}
// The time comes from GpsTime; the leap seconds and the satellite count come from their own
// members.
Fields FieldsOf(const AcquisitionState& s) {
  return {s.GpsTime.SecondsOfDay, s.GpsTime.Hour, s.GpsTime.Minute, s.GpsTime.Second, s.GpsTime.Day,
          s.GpsTime.Month,        s.GpsTime.Year, s.GpsLeapSeconds, s.GpsSatellites};
}

// In the cut rows, 70 characters still reach every field, while 53 leave the day only its first
// character and the later fields empty. Even so, that block passes. In the last row, ">RPV12345"
// replaces the first nine characters and "235959" replaces offsets 43 to 48, so the seconds and
// the time change. The second count is the seconds field as a number: "00015" gives 15.
TEST(GpsBlock, DecodeTable) {
  const struct {
    std::string text;
    Fields fields;
    std::int32_t secondCount;
    const char* why;
  } cases[] = {
      {Example, {"00015", "00", "00", "00", "11", "11", "11", "15", "07"}, 15, "the example block"},
      {Example.substr(0, 70),
       {"00015", "00", "00", "00", "11", "11", "11", "15", "07"},
       15,
       "70 characters (stream not recorded) reach every field"},
      {Example.substr(0, 53),
       {"00015", "00", "00", "00", "1", "", "", "", ""},
       15,
       "a block cut by a marker keeps the characters that exist"},
      {">RPV12345" + Example.substr(9, 34) + "235959" + Example.substr(49),
       {"12345", "23", "59", "59", "11", "11", "11", "15", "07"},
       12345,
       "other values at the same positions"},
  };
  for (const auto& c : cases) {
    // Preset so each row shows that a ">RPV" tag leaves the temperature alone and that a good
    // decode resets this counter to 0.
    AcquisitionState s;
    s.Temperature = "keep";
    s.BlocksSinceGpsDecode = 7;
    s.GpsText = c.text;
    CheckGpsBlock(s);
    EXPECT_FALSE(s.GpsBlockError) << c.why;
    EXPECT_TRUE(s.GpsSeen) << c.why;
    EXPECT_EQ(FieldsOf(s), c.fields) << c.why;
    EXPECT_EQ(s.GpsSecondCount, c.secondCount) << c.why;
    EXPECT_EQ(s.Temperature, "keep") << c.why;
    EXPECT_FALSE(s.TemperatureSeen) << c.why;
    EXPECT_EQ(s.BlocksSinceGpsDecode, 0) << c.why;
  }
}

// Behind a ">RPT" tag, the same five characters give both the temperature text "00023" and the
// second count 23.
TEST(GpsBlock, OtherTagCarriesTemperatureAndIsStillDecoded) {
  AcquisitionState s;
  s.GpsText = ">RPT00023" + Example.substr(9);
  CheckGpsBlock(s);
  EXPECT_FALSE(s.GpsBlockError);
  EXPECT_TRUE(s.TemperatureSeen);
  EXPECT_EQ(s.Temperature, "00023");
  EXPECT_EQ(s.GpsSecondCount, 23);  // from the same characters
  EXPECT_EQ(s.GpsSatellites, "07");
}

// A good decode comes first, so that every bad block after it can be checked for leaving those
// fields, the count 15 and the block counter untouched.
TEST(GpsBlock, BadBlocksKeepTheLastFieldsAndWriteTheErrorLine) {
  testing::TempDir dir;
  AcquisitionState s;
  s.SaveErrorList = true;
  s.ErrorFile.Create(dir.path() / ErrorFileName);
  s.GpsText = Example;
  CheckGpsBlock(s);
  const Fields good = FieldsOf(s);
  // Set after the good decode, so that any reset by a bad block would show.
  s.BlocksSinceGpsDecode = 42;

  // "XX" at offsets 41-42 replaces the TM the check needs. The 42-character text is too short to
  // hold it. The ">XYZ" block fails only after its temperature slice is taken.
  const struct {
    std::string text;
    bool temperature;
    const char* why;
  } bad[] = {
      {Example.substr(0, 41) + "XX" + Example.substr(43), false, "no TM at 42-43"},
      {Example.substr(0, 43 - 1), false, "shorter than 43 characters"},
      {">XYZ00031" + Example.substr(9, 32) + "tm" + Example.substr(43), true,
       "a bad tag updates the temperature, then fails"},
      {"", true, "an empty block"},
  };
  for (const auto& c : bad) {
    s.GpsText = c.text;
    CheckGpsBlock(s);
    EXPECT_TRUE(s.GpsBlockError) << c.why;
    EXPECT_EQ(FieldsOf(s), good) << c.why;
    EXPECT_EQ(s.GpsSecondCount, 15) << c.why;
    EXPECT_EQ(s.BlocksSinceGpsDecode, 42) << c.why;
  }
  EXPECT_EQ(s.Temperature, "");  // the last bad block had nothing at 5-9
  s.ErrorFile.Close();
  // One line per bad block, no time in it.
  EXPECT_EQ(testing::ReadText(dir.path() / ErrorFileName),
            "GPS Block error\r\nGPS Block error\r\nGPS Block error\r\nGPS Block error\r\n");

  s.SaveErrorList = false;  // without the list nothing is written (and no file is needed)
  s.GpsText = "";
  CheckGpsBlock(s);
  EXPECT_TRUE(s.GpsBlockError);
}

// With recording on and a device header received, the first good block fills FirstGpsFields and
// names the file at once: month, day, hour and minute, a dot, then the device number text.
TEST(GpsBlock, FirstBlockOfARecordingAfterADeviceHeaderNamesTheFile) {
  AcquisitionState s;
  s.SaveStream = true;
  s.NoDeviceHeader = false;
  s.GpsText = Example;
  CheckGpsBlock(s);
  EXPECT_EQ(s.FinalFileName, "11110000.000");
  EXPECT_FALSE(s.FirstGpsPending);
  // The seconds, hour, minute and second are "00015", "00", "00" and "00", so they join to
  // "00015000000".
  EXPECT_EQ(s.FirstGpsFields.SecondsOfDay + s.FirstGpsFields.Hour + s.FirstGpsFields.Minute +
                s.FirstGpsFields.Second,
            "00015000000");
  EXPECT_EQ(s.FirstGpsFields.Day + s.FirstGpsFields.Month + s.FirstGpsFields.Year, "111111");
  EXPECT_FALSE(s.StartGpsPatchPending);  // recording began after a GPS block: no placeholder

  // Later blocks change neither the first fields nor the name.
  s.GpsText = ">RPV00075" + Example.substr(9, 34) + "000100" + Example.substr(49);
  // This block has seconds 75 and time 00:01:00. The first fields and the name must still hold the
  // values from the earlier block.
  CheckGpsBlock(s);
  EXPECT_EQ(s.FirstGpsFields.Second, "00");
  EXPECT_EQ(s.FinalFileName, "11110000.000");
}

TEST(GpsBlock, DeviceTextNeverBecomesAPath) {
  AcquisitionState s;
  s.SaveStream = true;
  s.NoDeviceHeader = false;
  s.DeviceNumber = "../.x";
  // Overwrites the two characters of the day field.
  s.GpsText = Example.substr(0, 52) + "/." + Example.substr(54);  // day field "/."
  CheckGpsBlock(s);
  // Each '.' and '/' taken from the device becomes '_', so only the separator dot remains a dot.
  EXPECT_EQ(s.FinalFileName, "11__0000.____x");  // month, day "/.", hour, minute
}

// Recording started with a placeholder before any GPS block. The first good block then stores how
// many blocks came before it and its full text, clears the placeholder flag, and arms both the
// shift capture and the start patch.
TEST(GpsBlock, FirstBlockAfterThePlaceholderArmsTheStartPatch) {
  AcquisitionState s;
  s.SaveStream = true;
  s.GpsPlaceholderWritten = true;
  s.BlocksSinceGpsDecode = 250;
  s.GpsText = Example;
  CheckGpsBlock(s);
  EXPECT_EQ(s.BlocksBeforeFirstGps, 250);
  EXPECT_EQ(s.FirstGpsText, Example);
  EXPECT_FALSE(s.GpsPlaceholderWritten);
  EXPECT_TRUE(s.ShiftCaptureArmed);
  EXPECT_TRUE(s.StartGpsPatchPending);
  EXPECT_EQ(s.FinalFileName, "");  // no device header: the name is given at the end
  EXPECT_EQ(s.BlocksSinceGpsDecode, 0);
}

// With SaveStream off, the block is still decoded and the counter reset. The first-block data
// stays untouched even though a placeholder and a device header are set.
TEST(GpsBlock, RecordingOffProducesNoStartData) {
  AcquisitionState s;
  s.NoDeviceHeader = false;
  s.GpsPlaceholderWritten = true;
  s.BlocksSinceGpsDecode = 9;
  s.GpsText = Example;
  CheckGpsBlock(s);
  EXPECT_TRUE(s.GpsSeen);
  EXPECT_EQ(s.BlocksSinceGpsDecode, 0);
  EXPECT_TRUE(s.FirstGpsPending);
  EXPECT_EQ(s.FirstGpsFields.Hour, "");
  EXPECT_EQ(s.FinalFileName, "");
  EXPECT_FALSE(s.StartGpsPatchPending);
  EXPECT_FALSE(s.ShiftCaptureArmed);
}

}  // namespace
}  // namespace velmont
