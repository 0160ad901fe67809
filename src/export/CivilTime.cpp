/*
 * Converts between microseconds since 1970 UTC and calendar fields with integer day arithmetic
 * that counts years from March, so the leap day falls last in its year. Both directions floor
 * negative values, so times before 1970 land on the right day.
 */
#include "CivilTime.h"

namespace velmont {
namespace {

// Rounds toward minus infinity for positive b: FloorDiv(-7, 2) gives -((7 + 1) / 2) = -4, where
// plain division gives -3.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

// The proleptic Gregorian calendar in eras of 400 years (146097 days), counted from 0000-03-01.
std::int64_t DaysFromCivil(int year, int month, int day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yearOfEra = y - era * 400;
  // Months are counted from March, so April is 1 and (153 * 1 + 2) / 5 = 31 days lie before it.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::int64_t DayNumber(std::int64_t micros) {
  return FloorDiv(micros, MicrosPerDay);
}

CivilTime CivilFromMicros(std::int64_t micros) {
  const std::int64_t days = DayNumber(micros);
  // For micros = -1, days is -1 and rest is 86,399,999,999, so the time reads 23:59:59.999999 of
  // the previous day.
  std::int64_t rest = micros - days * MicrosPerDay;
  CivilTime t{};
  t.microsecond = static_cast<int>(rest % 1'000'000);
  rest /= 1'000'000;
  t.second = static_cast<int>(rest % 60);
  t.minute = static_cast<int>((rest / 60) % 60);
  t.hour = static_cast<int>(rest / 3600);

  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfMarchYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfMarchYear + 2) / 153;
  t.day = static_cast<int>(dayOfMarchYear - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
  t.dayOfYear = static_cast<int>(days - DaysFromCivil(t.year, 1, 1) + 1);
  return t;
}

}  // namespace velmont
