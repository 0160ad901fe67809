// The stamps that complete a recording after the stream loop has ended, and its final name.
//
// Recording file around the current header block (O = HeaderFileOffset, H = HeaderLength):
//   O         1    0xF0
//   O+1       H    header record
//   O+H+1     1    0xA0                            only when the placeholder was written
//   O+H+2     76   GPS placeholder block           (same)
//   O+H+78    1    0xB0                            (same)
//   O+H+79    2    0x00 0x00, time-shift payload   (same)
//   O+H+81    ...  stream bytes received since that header block
//   end       56   0xE0 + end-stamp text (when a GPS block was decoded), then 0xEF
#include "Stamps.h"

#include <algorithm>
#include <cstdlib>

#include "FieldText.h"
#include "TimeArith.h"

namespace velmont {
namespace {

constexpr std::int64_t PlaceholderBytes = 80;  // 0xA0, 76 characters, 0xB0, 2 payload bytes

// A stamp value "aa?bb?cc" of exactly eight characters. A field cut short in a block that a marker
// interrupted is padded with "0" so the record keeps its length.
std::string StampValue(std::string_view a, std::string_view b, std::string_view c, char separator) {
  auto two = [](std::string_view f) {
    std::string t(f.substr(0, 2));
    if (t.size() < 2) t.insert(0, 2 - t.size(), '0');
    return t;
  };
  return two(a) + separator + two(b) + separator + two(c);
}

std::string TimeStampValue(const AcquisitionState& s) {
  return StampValue(s.GpsTime.Hour, s.GpsTime.Minute, s.GpsTime.Second, ':');
}
std::string DateStampValue(const AcquisitionState& s) {
  return StampValue(std::string_view(s.GpsTime.Year).substr(0, 2), s.GpsTime.Month, s.GpsTime.Day, '/');
}

// Overwrites the eight value characters after key in place; the text keeps its length, so a key
// that is missing or followed by fewer characters changes only what exists.
void StampInPlace(std::string& text, std::string_view key, std::string_view value) {
  const auto p = text.find(key);
  if (p == std::string::npos) return;
  const auto start = p + key.size();
  const auto count = std::min(value.size(), text.size() - start);
  text.replace(start, count, value.substr(0, count));
}

std::string TwoDigits(std::uint16_t value) {
  return ZeroPadded(value, 2);
}

std::int32_t SupportedRate(const AcquisitionState& s) {
  return std::max<std::int32_t>(s.SampleRate, 1);
}

}  // namespace

void WriteEndStamp(AcquisitionState& s) {
  s.GpsBlockText = s.GpsText;
  // Forward by the whole seconds of data received since the last GPS block.
  s.ShiftSeconds = -(s.BlocksSinceGpsBlock / SupportedRate(s));
  if (std::abs(s.ShiftSeconds) > 1) ShiftGpsTime(s);

  s.EndStampText = std::string(EndStampTemplate);
  StampInPlace(s.EndStampText, "E_TIME=", TimeStampValue(s));
  StampInPlace(s.EndStampText, "E_DATE=", DateStampValue(s));

  s.EndStampBuffer[0] = EndStampMarker;
  std::copy(s.EndStampText.begin(), s.EndStampText.end(), s.EndStampBuffer.begin() + 1);
  s.RecordingFile.Write(s.EndStampBuffer.data(), 1 + s.EndStampText.size());
}

void PatchStartGps(AcquisitionState& s) {
  s.GpsTime = s.FirstGpsFields;  // GpsLeapSeconds keeps the value of the last block
  s.GpsBlockText = s.FirstGpsText;
  const std::int32_t rate = SupportedRate(s);
  s.ShiftSeconds = s.BlocksBeforeFirstGps / rate;
  ShiftGpsTime(s);  // back to the moment recording began

  // The placeholder moves behind the data blocks of the part second before the first GPS block, so
  // the start GPS block follows them; the file keeps its length.
  s.MoveByteCount = (s.BlocksBeforeFirstGps % rate + 1) * (4 * s.ChannelCount + 1);
  const std::int64_t afterHeader = s.HeaderFileOffset + 1 + s.HeaderLength;
  // Damaged blocks before the first GPS block, or a recording that ends soon after it, leave fewer
  // stream bytes than the count assumes: the bytes that exist are moved, and the end stamp and
  // end marker behind them stay where they are.
  const std::int64_t streamBytes =
      std::max<std::int64_t>(s.StreamEndOffset - afterHeader - PlaceholderBytes, 0);
  const auto moveCount =
      static_cast<std::size_t>(std::min<std::int64_t>(std::max(s.MoveByteCount, 0), streamBytes));
  if (s.MoveBuffer.size() < moveCount) s.MoveBuffer.resize(moveCount);  // never cut the moved bytes
  s.RecordingFile.Seek(afterHeader + PlaceholderBytes);
  s.RecordingFile.Read(s.MoveBuffer.data(), moveCount);
  s.RecordingFile.Seek(afterHeader);
  s.RecordingFile.Write(s.MoveBuffer.data(), moveCount);

  s.RecordingFile.WriteByte(GpsMarker);
  std::copy_n(s.GpsBlockText.begin(), GpsBlockLength, s.GpsBlockImage.begin());
  s.RecordingFile.Write(s.GpsBlockImage.data(), s.GpsBlockImage.size());
  s.RecordingFile.WriteByte(ShiftMarker);
  s.RecordingFile.Write(s.CapturedShift.data(), s.CapturedShift.size());
}

void WriteStartStamp(AcquisitionState& s) {
  if (!s.GpsSeen) {
    // No GPS time at all: the PC clock read at START.
    std::string year = std::to_string(s.TimeParts.Year);
    s.GpsTime.Year = year.size() > 2 ? year.substr(2, 2) : year;
    s.GpsTime.Month = TwoDigits(s.TimeParts.Month);
    s.GpsTime.Day = TwoDigits(s.TimeParts.Day);
    s.GpsTime.Hour = TwoDigits(s.TimeParts.Hour);
    s.GpsTime.Minute = TwoDigits(s.TimeParts.Minute);
    s.GpsTime.Second = TwoDigits(s.TimeParts.Second);
  } else if (!s.StartGpsPatchPending) {
    s.GpsTime = s.FirstGpsFields;
  }  // else: PatchStartGps left the time at which recording began

  StampInPlace(s.HeaderText, "S_TIME=", TimeStampValue(s));
  StampInPlace(s.HeaderText, "S_DATE=", DateStampValue(s));
  // The stamps change no length, so the record still fits HeaderBytes.
  const auto length = std::min<std::size_t>(s.HeaderText.size(), HeaderCapacity);
  std::copy_n(s.HeaderText.begin(), length, s.HeaderBytes.begin());
  s.HeaderLength = static_cast<std::int32_t>(length);
  s.RecordingFile.Seek(s.HeaderFileOffset + 1);
  s.RecordingFile.Write(s.HeaderBytes.data(), length);

  s.FinalFileName = BuildFinalFileName(s);
}

std::string SafeNameField(std::string_view field) {
  std::string safe(field);
  for (char& c : safe) {
    const bool allowed =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!allowed) c = '_';
  }
  return safe;
}

std::string BuildFinalFileName(const AcquisitionState& s) {
  std::string name = SafeNameField(s.GpsTime.Month) + SafeNameField(s.GpsTime.Day) +
                     SafeNameField(s.GpsTime.Hour) + SafeNameField(s.GpsTime.Minute) + "." +
                     SafeNameField(s.DeviceNumber);
  if (name.size() > 14) name.resize(14);
  return name;
}

}  // namespace velmont
