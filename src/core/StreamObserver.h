#pragma once
// A consumer of the decoded stream beside the window: the miniSEED export listens here. The stream
// loop calls it on the acquisition's thread right after each block is decoded, so the state holds
// that block's fields; an observer reads them and must never block.
#include "AcquisitionState.h"

namespace velmont {

class StreamObserver {
 public:
  virtual ~StreamObserver() = default;
  // The loop connects: a new acquisition begins (the state holds the settings of START).
  virtual void StreamStarted(const AcquisitionState& s) = 0;
  // A data block was decoded. secondMark: it came as 0x9F. BlockErrorFlag tells a block of the
  // wrong length; BlockPayload holds its payload; SpsErrorFlag, at a second mark, that the second
  // just ended had the wrong sample count.
  virtual void DataBlock(const AcquisitionState& s, bool secondMark) = 0;
  // A GPS block was checked (GpsText, GpsBlockError and the GPS fields are this block's).
  virtual void GpsBlock(const AcquisitionState& s) = 0;
  // A time-shift block was decoded (ShiftMicroseconds).
  virtual void ShiftBlock(const AcquisitionState& s) = 0;
  // A header block was parsed and the acquisition re-initialised from it.
  virtual void HeaderBlock(const AcquisitionState& s) = 0;
  // The acquisition ended: STOP, end of a replay, a lost device or an I/O error. Everything held
  // must leave now. Never throws.
  virtual void StreamEnded() noexcept = 0;
};

}  // namespace velmont
