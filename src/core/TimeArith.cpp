// Moving a GPS time by whole seconds, and the calendar and checksum helpers of the GPS block.
#include "TimeArith.h"

#include <array>
#include <cstdlib>

#include "FieldText.h"
#include "GpsLayout.h"

namespace velmont {
namespace {

constexpr std::int64_t SecondsPerDay = 86400;
constexpr std::array<int, 13> MonthLength = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The device's calendar: every fourth year is a leap year, no century rule (two-digit years).
bool IsLeapYear(std::int64_t year) {
  return year % 4 == 0;
}
int DaysInYear(std::int64_t year) {
  return IsLeapYear(year) ? 366 : 365;
}
int DaysInMonth(int month, std::int64_t year) {
  return month == 2 && IsLeapYear(year) ? 29 : MonthLength[static_cast<std::size_t>(month)];
}

// Two-digit years wrap 99 -> 00 and back; a year given with more digits just counts on.
std::int64_t NextYear(std::int64_t year) {
  return year < 100 ? (year + 1) % 100 : year + 1;
}
std::int64_t PreviousYear(std::int64_t year) {
  return year == 0 ? 99 : year - 1;
}

// Floor division and remainder, so that a shift of several days carries whole days.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
  return a - FloorDiv(a, b) * b;
}

// What a sentence's checksum covers: the characters after its '>' up to and including its ";*".
std::string_view Checksummed(std::string_view block, GpsField tag, GpsField end) {
  return block.substr(tag.Pos, end.End() - tag.Pos - 1);
}

// The moved time's fields written over GpsBlockText, with both checksums made anew.
void WriteTimeIntoBlock(AcquisitionState& s) {
  // A block cut short by a marker still becomes a whole 76-character block: the missing characters
  // come from the placeholder block, whose framing is that of every GPS block.
  if (s.GpsBlockText.size() < GpsBlockLength) {
    s.GpsBlockText += GpsPlaceholderText.substr(s.GpsBlockText.size());
  }
  std::string& block = s.GpsBlockText;
  PutField(block, gps::SecondsOfDay, s.GpsTime.SecondsOfDay);
  PutField(block, gps::Hour, s.GpsTime.Hour);
  PutField(block, gps::Minute, s.GpsTime.Minute);
  PutField(block, gps::Second, s.GpsTime.Second);
  PutField(block, gps::Day, s.GpsTime.Day);
  PutField(block, gps::Month, s.GpsTime.Month);
  PutField(block, gps::FirstChecksum, CalcGpsChecksum(Checksummed(block, gps::Tag, gps::FirstEnd)));
  PutField(block, gps::SecondChecksum, CalcGpsChecksum(Checksummed(block, gps::SecondTag, gps::SecondEnd)));
}

}  // namespace

std::uint16_t CalcDayOfYear(std::uint16_t day, std::uint16_t month, std::uint16_t year) {
  const int leap = IsLeapYear(year) ? 1 : 0;
  if (month < 1 || month > 12) {
    // Not rejected: the device software counts 30 days to such a month.
    return static_cast<std::uint16_t>((static_cast<int>(month) - 1) * 30 + day + leap);
  }
  int n = day;
  for (int m = 1; m < month; ++m) n += DaysInMonth(m, year);
  return static_cast<std::uint16_t>(n);
}

std::pair<std::uint16_t, std::uint16_t> CalcDayMonth(std::uint16_t year, std::uint16_t n) {
  const int leap = IsLeapYear(year) ? 1 : 0;
  if (n - leap > 365 || n < 1) return {0, 0};
  int rest = n;
  for (std::uint16_t month = 1; month <= 12; ++month) {
    const int length = DaysInMonth(month, year);
    if (rest <= length) return {static_cast<std::uint16_t>(rest), month};
    rest -= length;
  }
  return {0, 0};
}

std::string ByteToHex(std::uint8_t value) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  return {digits[value >> 4], digits[value & 0x0F]};
}

std::string CalcGpsChecksum(std::string_view text) {
  std::uint8_t sum = 0x3E;  // the sentence's leading '>'
  for (char c : text) sum ^= static_cast<std::uint8_t>(c);
  return ByteToHex(sum);
}

MovedGpsTime MoveGpsTime(const GpsTime& time, std::int32_t seconds) {
  std::int64_t gpsSeconds = DecimalValue(time.SecondsOfDay);
  std::int64_t year = DecimalValue(time.Year);
  std::int64_t dayOfYear =
      CalcDayOfYear(static_cast<std::uint16_t>(DecimalValue(time.Day)),
                    static_cast<std::uint16_t>(DecimalValue(time.Month)), static_cast<std::uint16_t>(year));

  gpsSeconds -= seconds;
  // UTC seconds of the day from the block's own UTC time: near UTC midnight the GPS seconds have
  // already wrapped while the UTC day has not, so GPS seconds less leap seconds would date the
  // stamp a day early.
  std::int64_t utc =
      DecimalValue(time.Hour) * 3600 + DecimalValue(time.Minute) * 60 + DecimalValue(time.Second) - seconds;
  dayOfYear += FloorDiv(utc, SecondsPerDay);
  utc = FloorMod(utc, SecondsPerDay);

  MovedGpsTime moved;
  moved.GpsSecondsOfDay = FloorMod(gpsSeconds, SecondsPerDay);
  // A shift across the start or end of a year moves the year, so the date stays a real one.
  while (dayOfYear < 1) {
    year = PreviousYear(year);
    dayOfYear += DaysInYear(year);
    moved.YearMoved = true;
  }
  while (dayOfYear > DaysInYear(year)) {
    dayOfYear -= DaysInYear(year);
    year = NextYear(year);
    moved.YearMoved = true;
  }
  const auto [day, month] =
      CalcDayMonth(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(dayOfYear));
  moved.Year = year;
  moved.Month = month;
  moved.Day = day;
  moved.Hour = static_cast<std::uint16_t>(utc / 3600);
  moved.Minute = static_cast<std::uint16_t>(utc % 3600 / 60);
  moved.Second = static_cast<std::uint16_t>(utc % 60);
  return moved;
}

void ShiftGpsTime(AcquisitionState& s) {
  const MovedGpsTime moved = MoveGpsTime(s.GpsTime, s.ShiftSeconds);
  s.TimeParts.Year = static_cast<std::uint16_t>(moved.Year);
  s.TimeParts.Month = moved.Month;
  s.TimeParts.Day = moved.Day;
  s.TimeParts.Hour = moved.Hour;
  s.TimeParts.Minute = moved.Minute;
  s.TimeParts.Second = moved.Second;

  s.GpsTime.SecondsOfDay = ZeroPadded(moved.GpsSecondsOfDay, 5);
  s.GpsTime.Hour = ZeroPadded(moved.Hour, 2);
  s.GpsTime.Minute = ZeroPadded(moved.Minute, 2);
  s.GpsTime.Second = ZeroPadded(moved.Second, 2);
  s.GpsTime.Day = ZeroPadded(moved.Day, 2);
  s.GpsTime.Month = ZeroPadded(moved.Month, 2);
  if (moved.YearMoved) s.GpsTime.Year = ZeroPadded(moved.Year, 2);

  WriteTimeIntoBlock(s);
}

}  // namespace velmont
