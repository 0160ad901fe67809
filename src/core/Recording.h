#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "AcquisitionState.h"

namespace velmont {

// A list name that is not a regular file (a FIFO, a device, a directory) is refused: IoError.
void OpenErrorFile(AcquisitionState& s);
void OpenShiftFile(AcquisitionState& s);
// Clears SaveStream when streamdat.bin cannot be created. An existing streamdat.bin (left by an
// earlier failed rename) is first moved aside to streamdat.N.bin.
void OpenRecordingFile(AcquisitionState& s);

// Makes StreamBuffer hold at least `needed` bytes (it grows; nothing is ever cut).
void GrowStreamBuffer(AcquisitionState& s, std::size_t needed);

// Appends one received byte to StreamBuffer. Inline with the ones below: the stream loop calls
// them for every block.
inline void AppendStreamByte(AcquisitionState& s, std::uint8_t byte) {
  const auto length = static_cast<std::size_t>(s.StreamBufferLength);
  if (length >= s.StreamBuffer.size()) GrowStreamBuffer(s, length + 1);
  s.StreamBuffer[length] = byte;
  s.StreamBufferLength += 1;
}

// Appends a run of received bytes at once.
inline void AppendStreamBytes(AcquisitionState& s, const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  const auto length = static_cast<std::size_t>(s.StreamBufferLength);
  if (length + count > s.StreamBuffer.size()) GrowStreamBuffer(s, length + count);
  std::memcpy(s.StreamBuffer.data() + length, bytes, count);
  s.StreamBufferLength += static_cast<std::int32_t>(count);
}

// Takes the last byte out of StreamBuffer again (a pushed-back marker, a header or boot marker).
inline void DropLastStreamByte(AcquisitionState& s) {
  if (s.StreamBufferLength > 0) s.StreamBufferLength -= 1;
}

// Writes StreamBuffer to the recording, with the header block (and placeholder) in front at the
// first write after InitStart.
void FlushStreamBuffer(AcquisitionState& s);

// A header block begins while recording: the bytes received before it reach the file once the
// file has had a write (they are dropped before the file's first write).
void FlushBeforeHeaderBlock(AcquisitionState& s);

// Finishing a recording after the loop ended: last flush, end stamp, 0xEF, start patch, start
// stamp, header again at its offset, close, rename to FinalFileName (never replacing a file).
void FinishRecording(AcquisitionState& s);

// Writes the first `complete` bytes of StreamBuffer (the bytes of complete blocks) to the recording
// at once, where the next flush would have put them, and keeps the rest. Nothing happens before
// the current header block has gone in front of a write. The finished file is the same.
void FlushCompleteStreamBytes(AcquisitionState& s, std::size_t complete);

// Line writes to error.csv and shift.csv (CR LF added, flushed, I/O-checked). A failed write is
// kept in ListFailure (not raised), and no list takes a further line.
void WriteErrorLine(AcquisitionState& s, std::string_view line);
void WriteShiftLine(AcquisitionState& s, std::string_view line);

// End of an acquisition: close error.csv and shift.csv (checked; released unchecked after a
// failed line).
void CloseListFiles(AcquisitionState& s);
// After an I/O error: release every file without further checks.
void AbandonFiles(AcquisitionState& s);

}  // namespace velmont
