#pragma once
// The one record of program state, alive for the whole run. Each section lists the fields one
// subsystem owns; the others read them. Counts and positions are signed 32-bit, flags bool.
// Per-channel arrays have 7 entries and are indexed 1..6 (entry 0 unused), as the channels count.
// Positions inside block buffers and texts are 1-based in the comments (the device formats count
// them so); the C++ containers are 0-based.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ChannelArray.h"
#include "Constants.h"
#include "Files.h"
#include "GpsTime.h"
#include "TimeParts.h"

namespace velmont {

struct AcquisitionState {
  // --- Settings shared by all ------------------------------------------------------------------
  std::int32_t ChannelCount = 3;
  std::int32_t Gain = 16;
  std::int32_t SampleRate = 100;
  std::int32_t BaudRate = 460800;       // the port's custom bit rate, from BaudComboBox
  std::filesystem::path WorkDir = ".";  // where the recording and the lists are written, config.txt read

  // --- Start/stop ------------------------------------------------------------------------------
  bool StopRequested = false;
  bool NoDeviceHeader = true;
  bool ExtHeaderRequested = false;
  bool ExtHeaderLoaded = false;
  // PC clock at START (TakeStartTime), and the result of the time arithmetic.
  velmont::TimeParts TimeParts;

  // --- Stream loop -----------------------------------------------------------------------------
  std::uint8_t StreamByte = 0;
  bool MarkerPending = false;
  // Received bytes the input queue could not hold (it is bounded, as a port's queue is).
  std::uint64_t LostInputBytes = 0;
  std::uint8_t BlockByte = 0;
  std::int32_t BlockPos = 1;
  std::array<std::uint8_t, 4 * MaxChannels + 2> BlockPayload{};  // 1-based: [1..BlockPayloadLength+1]
  std::int32_t GpsBlockPos = 1;
  std::int32_t BootLinePos = 1;
  std::string BootLine;

  // --- Data blocks and error accounting --------------------------------------------------------
  std::vector<std::int32_t> SampleBuffer = std::vector<std::int32_t>(SampleBufferCapacity);
  std::vector<std::uint8_t> SecondMarkFlags = std::vector<std::uint8_t>(SampleBufferCapacity);
  std::int32_t SampleWritePos = 0;
  std::int32_t SecondSampleCount = 0;
  std::int32_t GoodBlockCount = 0;
  std::int32_t BlockErrorCount = 0;
  std::int32_t BlocksSinceMark = 0;
  std::int32_t SpsErrorCount = 0;
  std::int32_t SecErrorCount = 0;
  bool BlockErrorFlag = false;
  bool SpsErrorFlag = false;
  bool SecErrorFlag = false;
  std::int32_t LastMarkSecondCount = 0;
  bool FirstScreen = true;
  std::string BlockErrorLine, SecErrorLine, SpsErrorLine;

  // --- Recording file and lists ----------------------------------------------------------------
  bool SaveStream = false;
  bool SaveErrorList = false;
  bool SaveShiftList = false;
  BinaryFile RecordingFile;
  TextFile ErrorFile;
  TextFile ShiftFile;
  // The first failed line write of error.csv or shift.csv: the lists take no further line, and the
  // stream loop ends the acquisition once every received byte is in the recording.
  std::optional<IoError> ListFailure;
  std::vector<std::uint8_t> StreamBuffer = std::vector<std::uint8_t>(StreamBufferInitialSize);
  std::int32_t StreamBufferLength = 0;
  bool GpsPlaceholderWritten = false;
  std::array<std::uint8_t, GpsBlockLength> GpsBlockImage{};
  bool RecordingHasWrite = false;       // the recording file had a write since it was created
  bool HeaderWrittenSinceInit = false;  // the header block went in front of a write since InitStart
  std::int64_t HeaderFileOffset = 0;    // file offset of the current header block's 0xF0
  std::int64_t StreamEndOffset = 0;     // where the stream bytes end when a recording is finished

  // --- GPS blocks ------------------------------------------------------------------------------
  std::string GpsText;
  velmont::GpsTime GpsTime;
  std::string GpsLeapSeconds, GpsSatellites;
  std::int32_t GpsSecondCount = 0;
  std::string Temperature;
  bool TemperatureSeen = false;
  bool GpsBlockError = false;
  bool GpsSeen = false;
  bool FirstGpsPending = true;
  velmont::GpsTime FirstGpsFields;  // the first GPS time decoded while recording
  std::string FirstGpsText;
  std::int32_t BlocksSinceGpsDecode = 0;
  std::int32_t BlocksSinceGpsBlock = 0;
  std::int32_t BlocksBeforeFirstGps = 0;
  bool StartGpsPatchPending = false;
  bool ShiftCaptureArmed = false;
  std::string FinalFileName;

  // --- Time-shift blocks -----------------------------------------------------------------------
  std::uint8_t ShiftByteHigh = 0;
  std::uint8_t ShiftByteLow = 0;
  std::int32_t ShiftTicks = 0;
  std::int32_t ShiftMicroseconds = 0;
  std::int32_t ShiftBlockCount = 0;
  std::array<std::uint8_t, 2> CapturedShift{};

  // --- Time arithmetic -------------------------------------------------------------------------
  std::int32_t ShiftSeconds = 0;
  std::string GpsBlockText;

  // --- Start and end stamps --------------------------------------------------------------------
  std::vector<std::uint8_t> MoveBuffer = std::vector<std::uint8_t>(MoveBufferInitialSize);
  std::int32_t MoveByteCount = 0;
  std::string EndStampText;
  std::array<std::uint8_t, 100> EndStampBuffer{};

  // --- Header record and configuration ---------------------------------------------------------
  std::string HeaderText;
  std::array<std::uint8_t, HeaderCapacity> HeaderBytes{};
  std::int32_t HeaderLength = 0;
  std::string DeviceNumber = "000";
  std::string FirmwareVersion = "n/a";
  std::int32_t BlockPayloadLength = 12;
  std::vector<std::string> ConfigLines;
  std::int32_t ConfigLineCount = 0;

  // --- Plot ------------------------------------------------------------------------------------
  std::int32_t PlotWidth = 990;
  std::int32_t PlotHeight = 542;
  std::int32_t NarrowWidthLimit = 980;
  std::int32_t ScreenSeconds = 8;
  std::int32_t ScreenSecond = 0;
  std::int32_t ScreenSampleCount = 0;
  double SamplesPerPixel = 1.0;
  std::int32_t BandHalfHeight = 0;
  ChannelArray BaselineY{};
  ChannelArray ChannelOffset{};
  ChannelArray MaxDeviation{};
  ChannelArray AmplitudeScale{0, 1, 1, 1, 1, 1, 1};
  std::int32_t LastPlotX = 0;
  ChannelArray LastPlotY{};
  bool NewScreen = true;
  bool ResizeRedraw = false;
  bool AutoScale = false;
  bool ResetOffset = true;
  bool TimeShiftReceived = false;
  bool ScreenSetUpSinceInit = false;  // the first screen set-up after InitStart measures offsets and scale

  // --- High-pass filter ------------------------------------------------------------------------
  bool HighPassOn = false;
  std::int32_t HighPassShift = 0;
  ChannelArray HighPassAccumulator{};
};

}  // namespace velmont
