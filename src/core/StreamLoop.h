#pragma once
// The stream loop as a resumable push parser: the driver feeds it the bytes the port delivered,
// in arrival order, and it frames them into blocks exactly as the device sends them, calling the
// decoders and writing the window through the View. It never touches the port itself.
//
// Bytes fed but not yet taken are the port's input queue: a step that waits for n bytes runs only
// once n bytes are waiting, otherwise Feed returns and the step runs at a later Feed. The stop
// request is seen at every wait, as the device software sees it between two reads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AcquisitionState.h"
#include "StreamObserver.h"
#include "View.h"

namespace velmont {

class StreamLoop {
 public:
  // Where the loop stands: each value is one wait of the loop.
  enum class Step {
    Idle,             // Connect2Vorn not called yet
    SeekFirstMarker,  // connecting: bytes before the device's first marker are dropped
    PassTop,          // top of a pass: take the pending marker or the next byte
    DataPayload,      // payload of a data block (0x80, 0x9F)
    GpsChars,         // GPS block while recording: up to 76 characters
    GpsText,          // GPS block while not recording: 70 characters (waits for 71)
    ShiftBytes,       // time-shift block: 2 bytes
    HeaderChars,      // header block: up to 512 bytes
    HeaderPause,      // the pause after a header block
    BootLine,         // boot text: one line
    BootSkip,         // boot text: skipping to the next marker
    Ended,
  };

  StreamLoop(AcquisitionState& s, View& v);

  // A consumer of every decoded block besides the window (none by default). Set before Connect2Vorn.
  void SetObserver(StreamObserver* observer) { observer_ = observer; }

  // Connect2Vorn after the driver opened the port: status "waiting", the requested files,
  // StopRequested cleared; then the loop looks for the first marker in the bytes fed.
  void Connect2Vorn();

  // Bytes delivered by the port. Processes as far as they allow; the rest waits inside, as it would
  // wait in the port's input queue. When StopRequested is set, the loop sees it at its next wait
  // and ends as Finish does. May throw IoError (the loop has then ended; the driver abandons the
  // files and closes the port).
  void Feed(const std::uint8_t* data, std::size_t count);

  // The stop request has come (StopRequested is set): the block in progress is abandoned, the
  // recording finished and the lists closed. The driver closes the port. May throw IoError.
  void Finish();

  // Before the end of an acquisition that failed outside the recording (a lost device, a list or
  // the event output that failed): every byte still queued is taken, pause or not, so that nothing
  // received is lost. Finish follows. May throw IoError.
  void TakeEveryQueuedByte();

  // The bytes of the blocks completed so far go to the recording file now (once it has had its
  // first write), at the place the flushes would give them. Called at least once a second.
  // May throw IoError (the loop has then ended).
  void FlushCompleteBlocks();

  bool Ended() const { return step_ == Step::Ended; }
  Step CurrentStep() const { return step_; }
  bool WaitingForDevice() const { return step_ == Step::SeekFirstMarker; }
  // The port's input count: bytes fed and not yet taken.
  std::size_t InputCount() const { return queue_.size() - queueHead_; }

  // A fixed pause the loop asks for (1000 ms after a header block): while it lasts the driver
  // keeps feeding but nothing is processed; the driver calls Resume() when it is over.
  int PauseRequestedMs() const { return pauseMs_; }
  void Resume();

 private:
  // One run over the bytes at [next, end): returns the number taken.
  std::size_t Run(const std::uint8_t* begin, const std::uint8_t* end);
  void Process();

  // One short handler per step; each returns false when it must wait for more bytes.
  bool SeekFirstMarker();
  bool PassTop();
  bool DataPayload();
  bool GpsChars();
  bool GpsTextChars();
  bool ShiftBytes();
  bool HeaderChars();
  bool BootLine();
  bool BootSkip();

  bool WaitFor(std::size_t n);
  // Hands the recording's write-behind bytes to the system (once per Feed and Resume).
  void SyncRecording();
  // A list line failed while the bytes were taken: the acquisition ends with all of them recorded.
  void EndOnListFailure();
  void BeginBlock();
  void StartBootLine();
  void EndDataBlock(bool endedByMarker);
  void EndGpsBlock();
  void EndHeaderBlock(bool endedByMarker);
  void ListHeaderInMemo();
  void AddBootLine();
  void EndBootText();

  void StopHere();
  void EndOfLoop();
  void StopBeforeDevice();

  std::size_t Available() const { return static_cast<std::size_t>(end_ - next_); }

  void EndObserver() noexcept;

  AcquisitionState& s_;
  View& v_;
  StreamObserver* observer_ = nullptr;
  Step step_ = Step::Idle;
  int pauseMs_ = 0;

  // The bytes of the current run and the queue of bytes not yet taken.
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::vector<std::uint8_t> queue_;
  std::size_t queueHead_ = 0;

  // A header block is collected here and copied into the header record only when complete, so a
  // header cut by STOP leaves the previous record whole.
  std::array<std::uint8_t, HeaderCapacity> headerScratch_{};
  std::int32_t headerPos_ = 1;
  std::int32_t payloadLimit_ = 0;  // BlockPayloadLength + 1 for the block in progress
  // StreamBuffer's length before the marker of the block in progress was appended: the bytes up
  // to here belong to complete blocks and are never taken out again.
  std::int32_t blockStart_ = 0;

  // An error count's label text, formatted again only when the count changed.
  class CountText {
   public:
    const std::string& Of(std::int32_t count) {
      if (text_.empty() || count != count_) {
        count_ = count;
        text_ = std::to_string(count);
      }
      return text_;
    }

   private:
    std::int32_t count_ = 0;
    std::string text_;
  };
  CountText blockErrorText_, secErrorText_, spsErrorText_;
};

}  // namespace velmont
