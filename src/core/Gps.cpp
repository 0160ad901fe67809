// GPS blocks: the marker 0xA0 followed by two sentences of 76 ASCII characters (70 are read while
// the stream is not recorded).
//
//   pos    width  field
//   1-4    4      sentence tag, ">RPV" (any other tag: positions 5-9 hold a temperature)
//   5-9    5      GPS seconds of the day, 0..86399
//   10-34  25     further fields of the first sentence
//   35-36  2      ";*"
//   37-38  2      first checksum (hex), XOR of '>' and positions 2-36
//   39     1      "<"
//   40-43  4      ">RTM"; positions 42-43 are checked
//   44-49  6      UTC hour, minute, second
//   50-52  3      further field
//   53-56  4      day of the month, month
//   57-60  4      year (only 59-60 are taken)
//   61-62  2      GPS-UTC leap seconds
//   63     1      further field
//   64-65  2      number of satellites
//   66-71  6      further fields
//   72-73  2      ";*"
//   74-75  2      second checksum (hex), XOR of '>' and positions 41-73
//   76     1      "<"
#include "Gps.h"

#include "FieldText.h"
#include "Recording.h"
#include "Stamps.h"

namespace velmont {

void CheckGpsBlock(AcquisitionState& s) {
  s.GpsBlockError = false;
  if (FieldAt(s.GpsText, 1, 4) != ">RPV") {
    s.TemperatureSeen = true;
    s.Temperature = FieldAt(s.GpsText, 5, 5);
  }
  if (FieldAt(s.GpsText, 42, 2) == "TM") {
    DecodeGpsBlock(s);
    return;
  }
  // The only fault of a GPS block: the fields and counts keep their previous values.
  s.GpsBlockError = true;
  if (s.SaveErrorList) WriteErrorLine(s, GpsBlockErrorLine);
}

void DecodeGpsBlock(AcquisitionState& s) {
  const std::string_view text = s.GpsText;
  s.GpsSeen = true;
  s.GpsSecondsOfDay = FieldAt(text, 5, 5);
  s.GpsSecondCount = static_cast<std::int32_t>(DecimalValue(s.GpsSecondsOfDay));
  s.GpsHour = FieldAt(text, 44, 2);
  s.GpsMinute = FieldAt(text, 46, 2);
  s.GpsSecond = FieldAt(text, 48, 2);
  s.GpsDay = FieldAt(text, 53, 2);
  s.GpsMonth = FieldAt(text, 55, 2);
  s.GpsYear = FieldAt(text, 59, 2);
  s.GpsLeapSeconds = FieldAt(text, 61, 2);
  s.GpsSatellites = FieldAt(text, 64, 2);

  if (s.SaveStream) {
    if (s.FirstGpsPending) {
      // The first GPS time of the recording: its start time unless recording began earlier.
      s.FirstGpsSecondsOfDay = s.GpsSecondsOfDay;
      s.FirstGpsYear = s.GpsYear;
      s.FirstGpsMonth = s.GpsMonth;
      s.FirstGpsDay = s.GpsDay;
      s.FirstGpsHour = s.GpsHour;
      s.FirstGpsMinute = s.GpsMinute;
      s.FirstGpsSecond = s.GpsSecond;
      s.FirstGpsPending = false;
      // After a device header the recording is named here, from this block's own UTC time.
      if (!s.NoDeviceHeader) s.FinalFileName = BuildFinalFileName(s);
    }
    if (s.GpsPlaceholderWritten) {
      // Recording began before any GPS block: the placeholder in the file is replaced at the end
      // by this block moved back to the start (PatchStartGps), with a time shift captured later.
      s.BlocksBeforeFirstGps = s.BlocksSinceGpsDecode;
      s.FirstGpsText = s.GpsText;
      s.GpsPlaceholderWritten = false;
      s.ShiftCaptureArmed = true;
      s.StartGpsPatchPending = true;
    }
  }
  s.BlocksSinceGpsDecode = 0;
}

}  // namespace velmont
