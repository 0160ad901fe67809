// Moving GPS times: the stamps of a recording depend on day, month and year carries being right.
#include <gtest/gtest.h>

#include <string>

#include "Constants.h"
#include "Gps.h"
#include "TimeArith.h"

namespace velmont {
namespace {

// The state after the example block was decoded, with GpsBlockText holding that block.
void DecodeExample(AcquisitionState& s) {
  // Decodes the example block through CheckGpsBlock so GpsTime holds its fields, then copies the
  // same text into GpsBlockText, the block that ShiftGpsTime rewrites and the tests read back.
  s.GpsText = std::string(GpsPlaceholderText);
  CheckGpsBlock(s);
  s.GpsBlockText = s.GpsText;
}

// Positions are 1-based, so the table columns read as positions in the block: At(b, 5, 5) is
// substr(4, 5).
std::string At(const std::string& text, std::size_t pos, std::size_t width) {
  return text.substr(pos - 1, width);
}

// The example decodes to GPS seconds 00015, UTC 00:00:00 on 11 November of year 11, and 15 leap
// seconds. A positive shift moves the time back: with 20, 15 - 20 wraps to 86395 and UTC becomes
// 23:59:40 on the 10th.
TEST(ShiftGpsTime, ExampleBlockTable) {
  const struct {
    std::int32_t shift;
    const char* gpsSeconds;  // positions 5-9
    const char* utc;         // 44-49
    const char* dayMonth;    // 53-56
    const char* sum1;        // 37-38
    const char* sum2;        // 74-75
    const char* why;
  } cases[] = {
      {0, "00015", "000000", "1111", "79", "61", "no shift keeps the block and its checksums"},
      {20, "86395", "235940", "1011", "7C", "69", "GPS and UTC seconds both go back across midnight"},
      {10, "00005", "235950", "1011", "78", "68", "UTC goes to the day before while GPS seconds stay"},
      {-3600, "03615", "010000", "1111", "7C", "60", "a negative shift moves the time forward"},
  };
  // Each row starts from a fresh state, so the shifts do not add up from one row to the next.
  for (const auto& c : cases) {
    AcquisitionState s;
    DecodeExample(s);
    s.ShiftSeconds = c.shift;
    ShiftGpsTime(s);
    const std::string& b = s.GpsBlockText;
    EXPECT_EQ(b.size(), 76u) << c.why;
    EXPECT_EQ(At(b, 5, 5), c.gpsSeconds) << c.why;
    EXPECT_EQ(At(b, 44, 6), c.utc) << c.why;
    EXPECT_EQ(At(b, 53, 4), c.dayMonth) << c.why;
    // Shifted digits change both checksums, and a zero shift must leave the decoded 79 and 61 as
    // they were.
    EXPECT_EQ(At(b, 37, 2), c.sum1) << c.why;
    EXPECT_EQ(At(b, 74, 2), c.sum2) << c.why;
    EXPECT_EQ(s.GpsTime.SecondsOfDay, c.gpsSeconds) << c.why;
    // The block text and the GpsTime fields must agree: the UTC column is compared with hour,
    // minute and second joined together.
    EXPECT_EQ(s.GpsTime.Hour + s.GpsTime.Minute + s.GpsTime.Second, c.utc) << c.why;
    EXPECT_EQ(s.GpsTime.Day + s.GpsTime.Month, c.dayMonth) << c.why;
    // No row crosses a year, so the year and the leap seconds stay as decoded.
    EXPECT_EQ(s.GpsTime.Year, "11") << c.why;
    EXPECT_EQ(s.GpsLeapSeconds, "15") << c.why;
  }
}

// TimeParts holds the moved time as numbers; a shift of 20 gives 11/11/10 23:59:40, the same as
// the second table row.
TEST(ShiftGpsTime, FillsTimeParts) {
  AcquisitionState s;
  DecodeExample(s);
  s.ShiftSeconds = 20;
  ShiftGpsTime(s);
  EXPECT_EQ(s.TimeParts.Year, 11);
  EXPECT_EQ(s.TimeParts.Month, 11);
  EXPECT_EQ(s.TimeParts.Day, 10);
  EXPECT_EQ(s.TimeParts.Hour, 23);
  EXPECT_EQ(s.TimeParts.Minute, 59);
  EXPECT_EQ(s.TimeParts.Second, 40);
}

struct UtcTime {
  const char *day, *month, *year;
  int h, m, sec;
};

// The example block's state with another UTC date and time; GPS seconds = UTC + 15 leap seconds.
void SetUtc(AcquisitionState& s, const UtcTime& t) {
  // Starts from the decoded example so the block text and the leap seconds are in place, then puts
  // in only the new date and time.
  DecodeExample(s);
  const auto [day, month, year, h, m, sec] = t;
  s.GpsTime.Day = day;
  s.GpsTime.Month = month;
  s.GpsTime.Year = year;
  s.GpsTime.Hour = std::to_string(h / 10) + std::to_string(h % 10);
  s.GpsTime.Minute = std::to_string(m / 10) + std::to_string(m % 10);
  s.GpsTime.Second = std::to_string(sec / 10) + std::to_string(sec % 10);
  // GPS seconds are the UTC seconds of the day plus 15, wrapped at 86400: 23:59:50 gives 86405,
  // which becomes 5 and is stored as 00005.
  const int gps = (h * 3600 + m * 60 + sec + 15) % 86400;
  s.GpsTime.SecondsOfDay = std::string(5 - std::to_string(gps).size(), '0') + std::to_string(gps);
}

struct DateCase {
  UtcTime start;
  std::int32_t shift;
  const char* date;  // yy/mm/dd
  const char* time;  // hh:mm:ss
  const char* gpsSeconds;
  const char* why;
};

// First row traced: UTC 23:59:50 on the 10th is 86390 seconds, and a shift of -10 moves it forward
// to exactly 86400, which becomes 00:00:00 on the 11th with GPS seconds 0 + 15 = 00015.
TEST(ShiftGpsTime, DayAndYearCarries) {
  DateCase cases[] = {
      {{"10", "11", "11", 23, 59, 50},
       -10,
       "11/11/11",
       "00:00:00",
       "00015",
       "u = 86400 exactly is 00:00:00 of the next day"},
      {{"11", "11", "11", 20, 0, 0},
       0,
       "11/11/11",
       "20:00:00",
       "72015",
       "a late UTC time converts like any other"},
      // The GPS seconds have already wrapped (00005) while UTC is still 23:59:50 on 10 November.
      {{"10", "11", "11", 23, 59, 50},
       -2,
       "11/11/10",
       "23:59:52",
       "00007",
       "near UTC midnight the UTC day comes from the UTC time, not from wrapped GPS seconds"},
      {{"01", "01", "12", 0, 0, 10},
       20,
       "11/12/31",
       "23:59:50",
       "00005",
       "back across New Year moves the year"},
      {{"31", "12", "11", 23, 59, 50}, -20, "12/01/01", "00:00:10", "00025", "forward across New Year"},
      {{"31", "12", "99", 23, 59, 50}, -20, "00/01/01", "00:00:10", "00025", "year 99 wraps to 00"},
      {{"01", "01", "00", 0, 0, 5}, 10, "99/12/31", "23:59:55", "00010", "year 00 goes back to 99"},
      {{"01", "03", "12", 0, 0, 0}, 1, "12/02/29", "23:59:59", "00014", "29 February in a leap year"},
      {{"01", "03", "11", 0, 0, 0}, 1, "11/02/28", "23:59:59", "00014", "28 February in a common year"},
      {{"11", "11", "11", 12, 0, 0},
       -(3 * 86400 + 60),
       "11/11/14",
       "12:01:00",
       "43275",
       "a shift of several days carries every day"},
      {{"02", "01", "12", 1, 0, 0},
       3 * 86400,
       "11/12/30",
       "01:00:00",
       "03615",
       "several days back across New Year"},
  };
  for (const auto& c : cases) {
    AcquisitionState s;
    SetUtc(s, c.start);
    s.ShiftSeconds = c.shift;
    ShiftGpsTime(s);
    EXPECT_EQ(s.GpsTime.Year + "/" + s.GpsTime.Month + "/" + s.GpsTime.Day, c.date) << c.why;
    EXPECT_EQ(s.GpsTime.Hour + ":" + s.GpsTime.Minute + ":" + s.GpsTime.Second, c.time) << c.why;
    EXPECT_EQ(s.GpsTime.SecondsOfDay, c.gpsSeconds) << c.why;
    // The rewritten block stays consistent with its fields and checksums.
    const std::string& b = s.GpsBlockText;
    EXPECT_EQ(At(b, 53, 2), s.GpsTime.Day) << c.why;
    EXPECT_EQ(At(b, 55, 2), s.GpsTime.Month) << c.why;
    // Both checksums are recomputed over the same spans the example uses, positions 2 to 36 and 41
    // to 73, so the rewrite must keep each one in its two-character slot.
    EXPECT_EQ(At(b, 37, 2), CalcGpsChecksum(b.substr(1, 35))) << c.why;
    EXPECT_EQ(At(b, 74, 2), CalcGpsChecksum(b.substr(40, 33))) << c.why;
  }
}

// The date arithmetic alone: the numbers of the moved time, and whether the year moved (only then
// is the year's text written anew).
TEST(MoveGpsTime, DateTable) {
  // MoveGpsTime works on numbers only: the year counts on from its written value, so 2011 carries
  // to 2012 while 99 wraps to 00, and YearMoved is true only when the year changed.
  const struct {
    GpsTime time;  // seconds of day, hour, minute, second, day, month, year
    std::int32_t shift;
    std::int64_t gpsSeconds, year;
    int month, day, hour, minute, second;
    bool yearMoved;
    const char* why;
  } cases[] = {
      {{"00015", "00", "00", "00", "11", "11", "11"}, 0, 15, 11, 11, 11, 0, 0, 0, false, "no move"},
      {{"00015", "00", "00", "00", "11", "11", "11"},
       20,
       86395,
       11,
       11,
       10,
       23,
       59,
       40,
       false,
       "back across midnight: the GPS seconds wrap, the day goes back"},
      {{"00025", "00", "00", "10", "01", "01", "12"},
       20,
       5,
       11,
       12,
       31,
       23,
       59,
       50,
       true,
       "back across New Year"},
      {{"86390", "23", "59", "50", "31", "12", "2011"},
       -20,
       10,
       2012,
       1,
       1,
       0,
       0,
       10,
       true,
       "a four-digit year counts on"},
      {{"00015", "00", "00", "00", "01", "03", "00"},
       1,
       14,
       0,
       2,
       29,
       23,
       59,
       59,
       false,
       "year 00 is a leap year: no century rule"},
      {{"43215", "12", "00", "00", "30", "12", "99"},
       -2 * 86400,
       43215,
       0,
       1,
       1,
       12,
       0,
       0,
       true,
       "two days forward wrap 99 to 00"},
  };
  for (const auto& c : cases) {
    const MovedGpsTime m = MoveGpsTime(c.time, c.shift);
    EXPECT_EQ(m.GpsSecondsOfDay, c.gpsSeconds) << c.why;
    EXPECT_EQ(m.Year, c.year) << c.why;
    EXPECT_EQ(m.Month, c.month) << c.why;
    EXPECT_EQ(m.Day, c.day) << c.why;
    // The clock is packed as hhmmss, so a failure shows the whole time at once.
    EXPECT_EQ(m.Hour * 10000 + m.Minute * 100 + m.Second, c.hour * 10000 + c.minute * 100 + c.second)
        << c.why;
    EXPECT_EQ(m.YearMoved, c.yearMoved) << c.why;
  }
}

TEST(ShiftGpsTime, BlockCutShortBecomesWhole) {
  AcquisitionState s;
  DecodeExample(s);
  // After the cut, ShiftGpsTime still gives 76 characters, and the expected text carries the same
  // values as the table row for a shift of 20: 86395, 235940, 1011, 7C and 69.
  s.GpsBlockText = s.GpsText.substr(0, 50);  // a marker cut the block after position 50
  s.ShiftSeconds = 20;
  ShiftGpsTime(s);
  ASSERT_EQ(s.GpsBlockText.size(), 76u);
  EXPECT_EQ(s.GpsBlockText, ">RPV86395+5200000+0130000000000012;*7C<>RTM2359405101011201115107100000;*69<");
}

// Years divisible by four count as leap years, with no century rule: 1 March is day 31 + 28 + 1 =
// 60 in year 11 and day 61 in year 12 or 0.
TEST(CalcDayOfYear, LeapAndCommonYears) {
  const struct {
    std::uint16_t day, month, year, n;
  } cases[] = {
      {1, 1, 11, 1},
      {1, 3, 11, 60},
      {1, 3, 12, 61},
      {29, 2, 12, 60},
      {31, 12, 11, 365},
      {31, 12, 12, 366},
      {11, 11, 11, 315},
      {5, 13, 11, 365},
      {5, 13, 12, 366},  // month 13: 12 x 30 + day
                         // (+1)
      {1, 1, 0, 1},
      {1, 3, 0, 61},  // year 00 is a leap year: no century rule
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CalcDayOfYear(c.day, c.month, c.year), c.n) << c.day << "." << c.month << "." << c.year;
  }
}

// Day 60 is 29 February only in a leap year; day 366 of a common year and day 0 give (0, 0)
// instead of a date.
TEST(CalcDayMonth, LeapAndCommonYears) {
  using DM = std::pair<std::uint16_t, std::uint16_t>;
  EXPECT_EQ(CalcDayMonth(12, 60), DM(29, 2));
  EXPECT_EQ(CalcDayMonth(11, 60), DM(1, 3));
  EXPECT_EQ(CalcDayMonth(12, 366), DM(31, 12));
  EXPECT_EQ(CalcDayMonth(11, 366), DM(0, 0));
  EXPECT_EQ(CalcDayMonth(11, 365), DM(31, 12));
  EXPECT_EQ(CalcDayMonth(11, 1), DM(1, 1));
  EXPECT_EQ(CalcDayMonth(11, 0), DM(0, 0));
  for (std::uint16_t n = 1; n <= 366; ++n) {  // the two conversions are inverse on every day
    const auto [d, m] = CalcDayMonth(12, n);
    EXPECT_EQ(CalcDayOfYear(d, m, 12), n);
  }
}

// ByteToHex always gives two uppercase hex digits with a leading zero, as 0x0C and 0x00 show, and
// the two checksum slots rely on that width.
TEST(Checksum, ExampleSentencesAndHexDigits) {
  const std::string block(GpsPlaceholderText);
  EXPECT_EQ(CalcGpsChecksum(block.substr(1, 35)), "79");
  EXPECT_EQ(CalcGpsChecksum(block.substr(40, 33)), "61");
  EXPECT_EQ(ByteToHex(0x79), "79");
  EXPECT_EQ(ByteToHex(0x0C), "0C");
  EXPECT_EQ(ByteToHex(0xFF), "FF");
  EXPECT_EQ(ByteToHex(0x00), "00");
}

}  // namespace
}  // namespace velmont
