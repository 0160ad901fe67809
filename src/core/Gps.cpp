// GPS blocks: the marker 0xA0 followed by two sentences of 76 ASCII characters (70 are read while
// the stream is not recorded). The fields' positions are in GpsLayout.h.
#include "Gps.h"

#include "FieldText.h"
#include "GpsLayout.h"
#include "Recording.h"
#include "Stamps.h"

namespace velmont {

void CheckGpsBlock(AcquisitionState& s) {
  s.GpsBlockError = false;
  if (FieldAt(s.GpsText, gps::Tag) != ">RPV") {
    s.TemperatureSeen = true;
    s.Temperature = FieldAt(s.GpsText, gps::Temperature);
  }
  if (FieldAt(s.GpsText, gps::SecondTagChecked) == "TM") {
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
  s.GpsTime.SecondsOfDay = FieldAt(text, gps::SecondsOfDay);
  s.GpsSecondCount = static_cast<std::int32_t>(DecimalValue(s.GpsTime.SecondsOfDay));
  s.GpsTime.Hour = FieldAt(text, gps::Hour);
  s.GpsTime.Minute = FieldAt(text, gps::Minute);
  s.GpsTime.Second = FieldAt(text, gps::Second);
  s.GpsTime.Day = FieldAt(text, gps::Day);
  s.GpsTime.Month = FieldAt(text, gps::Month);
  s.GpsTime.Year = FieldAt(text, gps::Year);
  s.GpsLeapSeconds = FieldAt(text, gps::LeapSeconds);
  s.GpsSatellites = FieldAt(text, gps::Satellites);

  if (s.SaveStream) {
    if (s.FirstGpsPending) {
      // The first GPS time of the recording: its start time unless recording began earlier.
      s.FirstGpsFields = s.GpsTime;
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
