// The device's stream: a byte of 0x80 or more is a marker and begins a block; 0x00-0x7F is payload.
//
//   marker       block        payload as the loop takes it
//   0x80, 0x9F   data         up to BlockPayloadLength + 1 bytes, ended by the next marker
//                             (4 bytes per channel; 0x9F carries the second mark)
//   0xA0         GPS          recording: up to 76 characters, ended by a marker or the 76th
//                             not recording: 70 characters, once 71 bytes are waiting
//   0xB0         time shift   2 bytes (high, low), no marker test
//   0xF0         header       up to 512 bytes, ended by a marker or the 512th; never recorded
//   0xF8         boot text    one line up to CR (0x0D) or its 255th byte, then skipped to the
//                             next marker; never recorded
//   other        -            nothing: the bytes after it are skipped as stray payload
//
// A marker that ends a block is pushed back and taken by the next pass, which waits for one more
// byte before it takes it.
#include "StreamLoop.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Acquisition.h"
#include "DataBlock.h"
#include "Gps.h"
#include "Header.h"
#include "HighPass.h"
#include "MarkerScan.h"
#include "Plot.h"
#include "Recording.h"
#include "TimeShift.h"

namespace velmont {

namespace {
constexpr std::uint8_t FirstMarkerValue = 0x80;  // bytes below are payload
constexpr std::uint8_t CarriageReturn = 0x0D;
// The queue is compacted once this many taken bytes sit in front of it.
constexpr std::size_t QueueCompactThreshold = 1 << 16;
// New bytes put behind waiting ones at a time: more than the longest wait (a GPS text of 71).
constexpr std::size_t QueueJoinBytes = 256;

bool IsMarker(std::uint8_t b) {
  return b >= FirstMarkerValue;
}
}  // namespace

StreamLoop::StreamLoop(AcquisitionState& s, View& v) : s_(s), v_(v) {}

void StreamLoop::Connect2Vorn() {
  v_.SetColour(Control::StatusBar, clSilver);
  v_.SetText(Control::StatusBar, std::string(StatusWaiting));
  v_.Repaint();
  if (s_.SaveErrorList) OpenErrorFile(s_);
  if (s_.SaveShiftList) OpenShiftFile(s_);
  if (s_.SaveStream) {
    OpenRecordingFile(s_);
    // The flushes of one Feed reach the system in one write, at the end of that Feed.
    if (s_.SaveStream) s_.RecordingFile.SetWriteBehind(true);
    if (!s_.SaveStream) {  // streamdat.bin could not be created: monitoring goes on without it
      v_.SetChecked(Control::SaveStreamCheckBox, false);
      v_.SetColour(Control::SaveStreamCheckBox, clRed);
      v_.Repaint();
    }
  }
  s_.StopRequested = false;
  s_.ListFailure.reset();
  if (observer_) observer_->StreamStarted(s_);
  queue_.clear();
  queueHead_ = 0;
  pauseMs_ = 0;
  step_ = Step::SeekFirstMarker;
}

// --- Feeding ------------------------------------------------------------------------------------

void StreamLoop::Feed(const std::uint8_t* data, std::size_t count) {
  if (step_ == Step::Ended || count == 0) return;
  const std::uint8_t* next = data;
  const std::uint8_t* const end = data + count;
  // Bytes still waiting from an earlier Feed (most often the start of a block the previous chunk
  // cut) are joined by just enough new ones for the loop to take them; the rest is not copied.
  while (next < end && InputCount() > 0 && step_ != Step::HeaderPause && step_ != Step::Ended) {
    const std::size_t joined = std::min(static_cast<std::size_t>(end - next), QueueJoinBytes);
    queue_.insert(queue_.end(), next, next + joined);
    next += joined;
    Process();
  }
  if (step_ != Step::Ended && next < end) {
    if (InputCount() == 0) {
      // Nothing waiting: run straight over the new bytes and keep only what is left.
      queue_.clear();
      queueHead_ = 0;
      next += Run(next, end);
    }
    if (step_ != Step::Ended) queue_.insert(queue_.end(), next, end);
  }
  if (s_.ListFailure) EndOnListFailure();
  SyncRecording();
}

void StreamLoop::EndOnListFailure() {
  const IoError failure = *s_.ListFailure;
  TakeEveryQueuedByte();
  Finish();
  throw failure;
}

void StreamLoop::TakeEveryQueuedByte() {
  // A header block inside the queue asks for its pause again: none is kept at the end.
  while (step_ == Step::HeaderPause) {
    pauseMs_ = 0;
    step_ = Step::PassTop;
    Process();
  }
}

void StreamLoop::FlushCompleteBlocks() {
  if (step_ == Step::Ended || !s_.SaveStream) return;
  // Between two blocks every byte in StreamBuffer is final; inside a block, the bytes before its
  // marker are (the block's own bytes may still be taken out: its end marker, a boot marker).
  const bool betweenBlocks = step_ == Step::PassTop || step_ == Step::HeaderPause;
  blockStart_ = std::min(blockStart_, s_.StreamBufferLength);
  const std::int32_t before = s_.StreamBufferLength;
  try {
    FlushCompleteStreamBytes(s_, static_cast<std::size_t>(betweenBlocks ? before : blockStart_));
  } catch (...) {
    step_ = Step::Ended;
    throw;
  }
  blockStart_ -= std::min(blockStart_, before - s_.StreamBufferLength);  // the kept bytes moved to the front
  SyncRecording();
}

void StreamLoop::SyncRecording() {
  if (!s_.RecordingFile.IsOpen()) return;
  try {
    s_.RecordingFile.Sync();
  } catch (...) {
    step_ = Step::Ended;  // an I/O error ends the loop, as it does inside a run
    EndObserver();
    throw;
  }
}

void StreamLoop::Process() {
  const std::size_t taken = Run(queue_.data() + queueHead_, queue_.data() + queue_.size());
  queueHead_ += taken;
  if (queueHead_ == queue_.size()) {
    queue_.clear();
    queueHead_ = 0;
  } else if (queueHead_ >= QueueCompactThreshold && queueHead_ * 2 >= queue_.size()) {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queueHead_));
    queueHead_ = 0;
  }
}

std::size_t StreamLoop::Run(const std::uint8_t* begin, const std::uint8_t* end) {
  next_ = begin;
  end_ = end;
  try {
    bool more = true;
    while (more) {
      switch (step_) {
        case Step::Idle:
        case Step::HeaderPause:
        case Step::Ended:
          more = false;
          break;
        case Step::SeekFirstMarker:
          more = SeekFirstMarker();
          break;
        case Step::PassTop:
          more = PassTop();
          break;
        case Step::DataPayload:
          more = DataPayload();
          break;
        case Step::GpsChars:
          more = GpsChars();
          break;
        case Step::GpsText:
          more = GpsTextChars();
          break;
        case Step::ShiftBytes:
          more = ShiftBytes();
          break;
        case Step::HeaderChars:
          more = HeaderChars();
          break;
        case Step::BootLine:
          more = BootLine();
          break;
        case Step::BootSkip:
          more = BootSkip();
          break;
      }
    }
  } catch (...) {
    step_ = Step::Ended;  // an I/O error ends the loop at once
    EndObserver();
    throw;
  }
  return static_cast<std::size_t>(next_ - begin);
}

// Waiting for n bytes: the stop request is seen first; bytes are taken only when n are waiting.
bool StreamLoop::WaitFor(std::size_t n) {
  if (s_.StopRequested) {
    StopHere();
    return false;
  }
  return Available() >= n;
}

void StreamLoop::Finish() {
  if (step_ == Step::Ended) return;
  if (step_ == Step::HeaderPause) {
    // The stop click is handled at the first wait after the pause, at the top of the next pass.
    pauseMs_ = 0;
    step_ = Step::PassTop;
  }
  StopHere();
}

void StreamLoop::Resume() {
  if (step_ != Step::HeaderPause) return;
  pauseMs_ = 0;
  step_ = Step::PassTop;
  if (InputCount() > 0 || s_.StopRequested) Process();
  if (s_.ListFailure) EndOnListFailure();
  SyncRecording();
}

// --- Connecting and the top of a pass ----------------------------------------------------------

bool StreamLoop::SeekFirstMarker() {
  while (WaitFor(1)) {
    s_.StreamByte = *next_++;
    if (IsMarker(s_.StreamByte)) {
      s_.MarkerPending = true;  // the loop starts with this marker
      v_.SetColour(Control::StatusBar, clYellow);
      v_.SetText(Control::StatusBar, std::string(StatusConnected));
      step_ = Step::PassTop;
      return true;
    }
  }
  return false;
}

bool StreamLoop::PassTop() {
  // A pushed-back marker, too, is taken only when one more byte is waiting.
  if (!WaitFor(1)) return false;
  if (s_.MarkerPending)
    s_.MarkerPending = false;
  else
    s_.StreamByte = *next_++;
  blockStart_ = s_.StreamBufferLength;
  if (s_.SaveStream) AppendStreamByte(s_, s_.StreamByte);
  if (!IsMarker(s_.StreamByte)) return true;  // a stray payload byte ends the pass
  BeginBlock();
  // Most blocks are data blocks: their payload is taken at once, without a turn of Run.
  return step_ == Step::DataPayload ? DataPayload() : true;
}

void StreamLoop::BeginBlock() {
  switch (s_.StreamByte) {
    case DataMarker:
    case SecondMarker:
      s_.BlocksSinceGpsBlock += 1;
      s_.BlocksSinceGpsDecode += 1;
      s_.BlockPos = 1;
      // BlockPayload holds six channels and the marker; the channel count is kept within 1..6.
      payloadLimit_ = std::clamp(s_.BlockPayloadLength, 0, 4 * MaxChannels) + 1;
      step_ = Step::DataPayload;
      break;
    case GpsMarker:
      if (s_.SaveStream) {
        s_.GpsBlockPos = 1;
        s_.GpsText.clear();
        step_ = Step::GpsChars;
      } else {
        step_ = Step::GpsText;
      }
      break;
    case ShiftMarker:
      step_ = Step::ShiftBytes;
      break;
    case HeaderMarker:
      // Header markers are never recorded; what came before the header reaches the file if it
      // already has had a write.
      if (s_.SaveStream) {
        DropLastStreamByte(s_);
        FlushBeforeHeaderBlock(s_);
      }
      headerPos_ = 1;
      step_ = Step::HeaderChars;
      break;
    case BootTextMarker:
      v_.SetVisible(Control::TVelmontBootForm, true);
      StartBootLine();
      break;
    default:
      break;  // 0xE0, 0xEF and the other markers: the bytes after them are stray
  }
}

// --- Data block ---------------------------------------------------------------------------------

bool StreamLoop::DataPayload() {
  // The stop request can only come between two Feeds, so one look at it covers the bytes at hand.
  if (!WaitFor(1)) return false;
  // Up to the first marker or the byte after a full payload, whichever comes first.
  const auto room = static_cast<std::size_t>(payloadLimit_ - s_.BlockPos + 1);
  const std::uint8_t* const from = next_;
  const std::size_t span = std::min(room, Available());
  const std::size_t payload = FindMarker(from, span);
  const bool endedByMarker = payload < span;
  const std::size_t count = endedByMarker ? payload + 1 : span;

  // BlockPayload has room for payloadLimit_ + 1 bytes: the payload and the byte that ends it.
  std::memcpy(s_.BlockPayload.data() + s_.BlockPos, from, count);
  s_.BlockPos += static_cast<std::int32_t>(count);
  s_.BlockByte = from[count - 1];
  // The ending marker is not recorded here: the next pass records it when it takes it.
  if (s_.SaveStream) AppendStreamBytes(s_, from, payload);
  next_ = from + count;

  if (endedByMarker) {
    EndDataBlock(true);
    return true;
  }
  if (s_.BlockPos > payloadLimit_) {
    EndDataBlock(false);
    return true;
  }
  return false;  // the block goes on in the next bytes fed
}

void StreamLoop::EndDataBlock(bool endedByMarker) {
  const bool secondMark = s_.StreamByte == SecondMarker;
  if (endedByMarker) {
    // The marker is not payload and was not put into StreamBuffer, so a flush inside
    // DecodeDataBlock never writes it; the next pass records it when it takes it.
    s_.BlockPos -= 1;
    DecodeDataBlock(s_);  // reads this block's own marker in StreamByte
    s_.StreamByte = s_.BlockByte;
    s_.MarkerPending = true;
  } else {
    DecodeDataBlock(s_);
  }
  if (observer_) observer_->DataBlock(s_, secondMark);
  // The second and sample-count flags stay up for every block of the second after an error one:
  // each of those blocks writes the count again, formatted only when it changed.
  if (s_.BlockErrorFlag) v_.SetText(Control::BlockErrorLabel, blockErrorText_.Of(s_.BlockErrorCount));
  if (s_.SecErrorFlag) v_.SetText(Control::SecErrorLabel, secErrorText_.Of(s_.SecErrorCount));
  if (s_.SpsErrorFlag) v_.SetText(Control::spsErrorLabel, spsErrorText_.Of(s_.SpsErrorCount));
  if (s_.SecondSampleCount == s_.SampleRate) {
    if (s_.NewScreen) PrepareScreen(s_);
    PlotOneSecond(s_, v_);
    s_.SecondSampleCount = 0;
  }
  step_ = Step::PassTop;
}

// --- GPS block ----------------------------------------------------------------------------------

bool StreamLoop::GpsChars() {
  while (WaitFor(1)) {
    const std::uint8_t b = *next_++;
    s_.BlockByte = b;
    s_.GpsText.push_back(static_cast<char>(b));
    s_.GpsBlockPos += 1;
    AppendStreamByte(s_, b);
    if (IsMarker(b)) {
      // The marker's character stays the last of GpsText; the marker itself is pushed back.
      s_.GpsBlockPos -= 1;
      s_.StreamByte = b;
      s_.MarkerPending = true;
      DropLastStreamByte(s_);
      EndGpsBlock();
      return true;
    }
    if (s_.GpsBlockPos > GpsBlockLength) {
      EndGpsBlock();
      return true;
    }
  }
  return false;
}

bool StreamLoop::GpsTextChars() {
  // Not recording: 70 characters are taken as they come, without a marker test, once more than
  // 70 are waiting; the rest of the block is skipped as stray bytes.
  if (!WaitFor(GpsBlockReadLength + 1)) return false;
  s_.GpsText.assign(reinterpret_cast<const char*>(next_), GpsBlockReadLength);
  next_ += GpsBlockReadLength;
  EndGpsBlock();
  return true;
}

void StreamLoop::EndGpsBlock() {
  CheckGpsBlock(s_);
  if (observer_) observer_->GpsBlock(s_);
  if (!s_.GpsBlockError) {
    v_.SetText(Control::GPSLabel, s_.GpsTime.ClockText());
    v_.SetText(Control::SatLabel, s_.GpsSatellites);
    if (s_.TemperatureSeen) v_.SetText(Control::TempValLabel, s_.Temperature);
  }
  s_.BlocksSinceGpsBlock = 0;
  step_ = Step::PassTop;
}

// --- Time-shift block ---------------------------------------------------------------------------

bool StreamLoop::ShiftBytes() {
  if (!WaitFor(2)) return false;
  s_.ShiftByteHigh = *next_++;  // taken as they come, without a marker test
  s_.ShiftByteLow = *next_++;
  if (s_.SaveStream) {
    AppendStreamByte(s_, s_.ShiftByteHigh);
    AppendStreamByte(s_, s_.ShiftByteLow);
  }
  DecodeShiftBlock(s_);
  if (observer_) observer_->ShiftBlock(s_);
  s_.TimeShiftReceived = true;
  v_.SetText(Control::ShiftValLabel, std::to_string(s_.ShiftMicroseconds) + " usec");
  step_ = Step::PassTop;
  return true;
}

// --- Header block -------------------------------------------------------------------------------

bool StreamLoop::HeaderChars() {
  while (WaitFor(1)) {
    const std::uint8_t b = *next_++;
    s_.BlockByte = b;
    headerScratch_[static_cast<std::size_t>(headerPos_ - 1)] = b;
    headerPos_ += 1;
    if (IsMarker(b)) {
      EndHeaderBlock(true);
      return false;  // the pause after the header
    }
    if (headerPos_ > HeaderCapacity) {
      EndHeaderBlock(false);
      return false;
    }
  }
  return false;
}

void StreamLoop::EndHeaderBlock(bool endedByMarker) {
  // The block is complete: only now does it replace the header record.
  const std::int32_t stored = headerPos_ - 1;
  std::copy_n(headerScratch_.begin(), stored, s_.HeaderBytes.begin());
  s_.HeaderLength = endedByMarker ? stored - 1 : HeaderCapacity;
  if (endedByMarker) {
    s_.StreamByte = s_.BlockByte;
    s_.MarkerPending = true;
  }

  ParseHeader(s_);
  const std::string limited = LimitToSupportedRange(s_);
  const bool pushedBack = s_.MarkerPending;
  InitStart(s_, v_);
  s_.MarkerPending = pushedBack;  // the marker after the header is the next block taken

  EmptyResultLabels(v_);
  if (s_.HighPassOn) SetUpHighPass(s_);
  SetFormParams(s_, v_);
  s_.NoDeviceHeader = false;
  if (observer_) observer_->HeaderBlock(s_);

  v_.SetChecked(Control::LoadExtCheckBox, false);
  v_.SetColour(Control::LoadExtCheckBox, clLime);
  v_.SetColour(Control::StatusBar, clLime);
  v_.SetText(Control::StatusBar, std::string(StatusHeaderReceived));
  if (!limited.empty()) v_.SetText(Control::StatusBar, limited);
  ListHeaderInMemo();
  v_.Repaint();

  pauseMs_ = HeaderPauseMs;
  step_ = Step::HeaderPause;
}

void StreamLoop::ListHeaderInMemo() {
  // One memo line per pair, without its ";"; text after the last ";" is not shown.
  std::string line;
  for (std::int32_t i = 0; i < s_.HeaderLength; ++i) {
    const char ch = static_cast<char>(s_.HeaderBytes[static_cast<std::size_t>(i)]);
    if (ch == ';') {
      v_.AppendLine(Control::BootMemo, line);
      line.clear();
    } else {
      line.push_back(ch);
    }
  }
}

// --- Boot text ----------------------------------------------------------------------------------

void StreamLoop::StartBootLine() {
  s_.MarkerPending = false;
  s_.BootLinePos = 1;
  s_.BootLine.clear();
  step_ = Step::BootLine;
}

bool StreamLoop::BootLine() {
  while (WaitFor(1)) {
    const std::uint8_t b = *next_++;
    s_.BlockByte = b;
    s_.BootLine.push_back(static_cast<char>(b));
    s_.BootLinePos += 1;
    if (b == CarriageReturn || s_.BootLinePos > BootLineLimit) {
      AddBootLine();
      step_ = Step::BootSkip;
      return true;
    }
  }
  return false;
}

void StreamLoop::AddBootLine() {
  // The first character after the marker is not shown; the carriage return stays at the end.
  v_.AppendLine(Control::BootMemo, s_.BootLine.size() > 1 ? s_.BootLine.substr(1) : std::string());
}

bool StreamLoop::BootSkip() {
  while (WaitFor(1)) {
    s_.StreamByte = *next_++;
    if (!IsMarker(s_.StreamByte)) continue;
    s_.MarkerPending = true;
    if (s_.StreamByte == BootTextMarker) {
      StartBootLine();  // the next line of boot text
    } else {
      EndBootText();
      step_ = Step::PassTop;
    }
    return true;
  }
  return false;
}

void StreamLoop::EndBootText() {
  v_.SetVisible(Control::TVelmontForm, true);  // the main window comes to the front again
  if (s_.SaveStream) DropLastStreamByte(s_);   // the first 0xF8: nothing of boot text is recorded
}

// --- Stop and the end of the loop ---------------------------------------------------------------

void StreamLoop::StopHere() {
  switch (step_) {
    case Step::Idle:
    case Step::Ended:
      step_ = Step::Ended;
      return;
    case Step::SeekFirstMarker:
      StopBeforeDevice();
      return;
    case Step::GpsChars:
    case Step::GpsText:
      s_.BlocksSinceGpsBlock = 0;
      break;
    case Step::BootLine:
      AddBootLine();  // the line so far is still listed
      EndBootText();
      break;
    case Step::BootSkip:
      EndBootText();
      break;
    case Step::PassTop:
    case Step::DataPayload:
    case Step::ShiftBytes:
    case Step::HeaderChars:  // the scratch copy is dropped: the header record stays whole
    case Step::HeaderPause:
      break;
  }
  EndOfLoop();
}

void StreamLoop::EndOfLoop() {
  step_ = Step::Ended;
  pauseMs_ = 0;
  EndObserver();
  if (s_.SaveStream) FinishRecording(s_);
  CloseListFiles(s_);
  v_.Repaint();
}

void StreamLoop::StopBeforeDevice() {
  // The device was never seen: nothing is written to the recording, and it keeps its name.
  step_ = Step::Ended;
  EndObserver();
  if (s_.RecordingFile.IsOpen()) s_.RecordingFile.Close();
  CloseListFiles(s_);
}

void StreamLoop::EndObserver() noexcept {
  if (observer_) observer_->StreamEnded();
}

}  // namespace velmont
