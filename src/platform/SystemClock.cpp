/*
 * Converts Qt date and time values into TimeParts. Now reads the PC's local clock, and
 * ParseClockReading reads a written "date time" text for reproducible runs; both go through the
 * same field-by-field copy.
 */
#include "SystemClock.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velmont {

namespace {

// Each field is copied unchanged into its own 16-bit part, with no time-zone or epoch conversion,
// so the values stay as Qt reports them.
TimeParts FromDateTime(const QDate& date, const QTime& time) {
  TimeParts parts;
  parts.Year = static_cast<std::uint16_t>(date.year());
  parts.Month = static_cast<std::uint16_t>(date.month());
  parts.Day = static_cast<std::uint16_t>(date.day());
  parts.Hour = static_cast<std::uint16_t>(time.hour());
  parts.Minute = static_cast<std::uint16_t>(time.minute());
  parts.Second = static_cast<std::uint16_t>(time.second());
  parts.Millisecond = static_cast<std::uint16_t>(time.msec());
  return parts;
}

}  // namespace

TimeParts SystemClock::Now() {
  const QDateTime now = QDateTime::currentDateTime();
  return FromDateTime(now.date(), now.time());
}

std::optional<TimeParts> ParseClockReading(std::string_view text) {
  // Date and time are taken apart so that a reading inside a daylight-saving gap stays as written.
  const QString reading = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  // Exactly one space must separate date and time. A doubled space or a third field gives more
  // than two fields, and the reading is refused.
  const QStringList fields = reading.split(QLatin1Char(' '));
  if (fields.size() != 2) return std::nullopt;
  const QDate date = QDate::fromString(fields[0], QLatin1String("yyyy-MM-dd"));
  QTime time = QTime::fromString(fields[1], QLatin1String("HH:mm:ss.zzz"));
  // Milliseconds are optional: when the ".zzz" form fails, the plain seconds form is tried, so
  // "12:00:05" reads as 12:00:05.000.
  if (!time.isValid()) time = QTime::fromString(fields[1], QLatin1String("HH:mm:ss"));
  // Besides Qt's validity checks, the year must be at least 1000, so a year written as "0999"
  // yields nothing.
  if (!date.isValid() || !time.isValid() || date.year() < 1000) return std::nullopt;
  return FromDateTime(date, time);
}

}  // namespace velmont
