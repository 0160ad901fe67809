// The recording file streamdat.bin and the two lists error.csv and shift.csv.
//
// Recording file layout (offsets from the header block's own offset O, 0 unless a device header
// block made a later first write; H = HeaderLength):
//
//   O          1   0xF0, header block marker
//   O+1        H   HeaderBytes
//   O+H+1      1   0xA0                      } only when GpsPlaceholderWritten at the first write;
//   O+H+2     76   GpsPlaceholderText        } replaced by the start GPS block when the recording
//   O+H+78     1   0xB0                      } ends (PatchStartGps)
//   O+H+79     2   0x00 0x00                 }
//   ...        n   the stream bytes in arrival order (headers and boot text left out)
//   then      56   0xE0 + end stamp, only when a GPS block was decoded
//   last       1   0xEF
//
// A device header block received during a recording puts a further 0xF0 + header (+ placeholder)
// in front of the bytes that follow it; O is then that block's offset.
#include "Recording.h"

#include <algorithm>
#include <system_error>

#include "Constants.h"
#include "Stamps.h"

namespace velmont {

namespace fs = std::filesystem;

namespace {

enum class RenameOutcome { Done, NameTaken, Failed };

// Renames `from` to `to` without ever replacing an existing `to`. A hard link fails atomically
// when the name is taken; where the file system has no hard links, a rename after the check.
RenameOutcome RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::file_status target = fs::symlink_status(to, ec);
  if (fs::exists(target)) return RenameOutcome::NameTaken;
  if (ec && target.type() != fs::file_type::not_found) return RenameOutcome::Failed;

  fs::create_hard_link(from, to, ec);
  if (!ec) {
    fs::remove(from, ec);
    if (!ec) return RenameOutcome::Done;
    fs::remove(to, ec);  // keep the one name the file had
    return RenameOutcome::Failed;
  }
  if (ec == std::errc::file_exists) return RenameOutcome::NameTaken;
  fs::rename(from, to, ec);
  return ec ? RenameOutcome::Failed : RenameOutcome::Done;
}

// A recording left as streamdat.bin (its final rename failed) is kept: it moves to the first
// free name streamdat.N.bin. False when it could not be moved.
bool MoveEarlierRecordingAside(const fs::path& dir, const fs::path& recording) {
  constexpr int MaxAsideNumber = 100000;
  for (int n = 1; n <= MaxAsideNumber; ++n) {
    const fs::path aside = dir / ("streamdat." + std::to_string(n) + ".bin");
    switch (RenameWithoutReplacing(recording, aside)) {
      case RenameOutcome::Done:
        return true;
      case RenameOutcome::NameTaken:
        continue;
      case RenameOutcome::Failed:
        return false;
    }
  }
  return false;
}

// Anything but an empty regular file at the recording's name is kept. An empty one (a START
// stopped before the device was seen) holds nothing and is simply created anew.
bool HoldsAnEarlierRecording(const fs::path& recording) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(recording, ec);
  if (!fs::exists(status)) return false;
  if (!fs::is_regular_file(status)) return true;
  const std::uintmax_t size = fs::file_size(recording, ec);
  return ec || size > 0;
}

// The final name must be a plain name inside the working directory.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\") == std::string::npos;
}

void WriteHeaderBlock(AcquisitionState& s) {
  const auto length = static_cast<std::size_t>(std::clamp(s.HeaderLength, 0, HeaderCapacity));
  s.RecordingFile.WriteByte(HeaderMarker);
  s.RecordingFile.Write(s.HeaderBytes.data(), length);
}

void WriteGpsPlaceholder(AcquisitionState& s) {
  s.RecordingFile.WriteByte(GpsMarker);
  std::copy(GpsPlaceholderText.begin(), GpsPlaceholderText.end(), s.GpsBlockImage.begin());
  s.RecordingFile.Write(s.GpsBlockImage.data(), s.GpsBlockImage.size());
  const std::uint8_t zeroShift[] = {ShiftMarker, 0x00, 0x00};
  s.RecordingFile.Write(zeroShift, sizeof zeroShift);
}

}  // namespace

void OpenErrorFile(AcquisitionState& s) {
  s.ErrorFile.CreateRegular(s.WorkDir / ErrorFileName);
}

void OpenShiftFile(AcquisitionState& s) {
  s.ShiftFile.CreateRegular(s.WorkDir / ShiftFileName);
}

void OpenRecordingFile(AcquisitionState& s) {
  s.RecordingHasWrite = false;
  s.HeaderWrittenSinceInit = false;
  s.HeaderFileOffset = 0;
  const fs::path path = s.WorkDir / RecordingFileName;
  if (HoldsAnEarlierRecording(path) && !MoveEarlierRecordingAside(s.WorkDir, path)) {
    // Creating the file now would empty the earlier recording.
    s.SaveStream = false;
    return;
  }
  if (!s.RecordingFile.Create(path)) s.SaveStream = false;
}

void GrowStreamBuffer(AcquisitionState& s, std::size_t needed) {
  // A long screen at a low rate can gather more than the initial size before its last second.
  s.StreamBuffer.resize(
      std::max({2 * s.StreamBuffer.size(), needed, static_cast<std::size_t>(StreamBufferInitialSize)}));
}

void FlushStreamBuffer(AcquisitionState& s) {
  // The header block goes in front of the first write after each InitStart, once.
  if (!s.HeaderWrittenSinceInit) {
    s.HeaderFileOffset = s.RecordingFile.Position();
    WriteHeaderBlock(s);
    if (s.GpsPlaceholderWritten) WriteGpsPlaceholder(s);
    s.HeaderWrittenSinceInit = true;
  }
  s.RecordingFile.Write(s.StreamBuffer.data(), static_cast<std::size_t>(std::max(s.StreamBufferLength, 0)));
  s.StreamBufferLength = 0;
  s.RecordingHasWrite = true;
}

void FlushBeforeHeaderBlock(AcquisitionState& s) {
  // Before the file's first write the bytes stay in StreamBuffer: InitStart drops them when the
  // header block completes, and a header block abandoned by STOP leaves them for the last flush.
  if (s.SaveStream && s.RecordingHasWrite) FlushStreamBuffer(s);
}

void FinishRecording(AcquisitionState& s) {
  if (!s.SaveStream || !s.RecordingFile.IsOpen()) return;
  FlushStreamBuffer(s);
  s.StreamEndOffset = s.RecordingFile.Position();
  if (s.GpsSeen) WriteEndStamp(s);
  s.RecordingFile.WriteByte(EndMarker);
  if (s.StartGpsPatchPending) PatchStartGps(s);
  if (s.NoDeviceHeader) WriteStartStamp(s);
  // The header again, at the place its first write gave it, now with the stamps filled in.
  s.RecordingFile.Seek(s.HeaderFileOffset);
  WriteHeaderBlock(s);
  s.RecordingFile.Close();
  s.RecordingHasWrite = false;

  // The outcome is not reported: a recording that cannot take its name keeps streamdat.bin.
  if (IsPlainFileName(s.FinalFileName)) {
    RenameWithoutReplacing(s.WorkDir / RecordingFileName, s.WorkDir / s.FinalFileName);
  }
}

namespace {

// A failed line is kept as the lists' failure instead of cutting the block that wrote it short:
// the loop then takes every received byte into the recording and ends the acquisition.
void WriteListLine(AcquisitionState& s, TextFile& list, std::string_view line) {
  if (s.ListFailure) return;
  try {
    list.WriteLine(line);
  } catch (const IoError& error) {
    s.ListFailure = error;
  }
}

}  // namespace

void WriteErrorLine(AcquisitionState& s, std::string_view line) {
  WriteListLine(s, s.ErrorFile, line);
}

void WriteShiftLine(AcquisitionState& s, std::string_view line) {
  WriteListLine(s, s.ShiftFile, line);
}

void FlushCompleteStreamBytes(AcquisitionState& s, std::size_t complete) {
  // Only once the current header block has gone in front of a write: before that, whether the
  // placeholder follows the header (and so where these bytes stand) is not known yet.
  if (!s.SaveStream || !s.RecordingFile.IsOpen() || !s.RecordingHasWrite || !s.HeaderWrittenSinceInit) return;
  const std::size_t length = static_cast<std::size_t>(std::max(s.StreamBufferLength, 0));
  complete = std::min(complete, length);
  if (complete == 0) return;
  s.RecordingFile.Write(s.StreamBuffer.data(), complete);
  std::copy(s.StreamBuffer.begin() + static_cast<std::ptrdiff_t>(complete),
            s.StreamBuffer.begin() + static_cast<std::ptrdiff_t>(length), s.StreamBuffer.begin());
  s.StreamBufferLength = static_cast<std::int32_t>(length - complete);
}

void CloseListFiles(AcquisitionState& s) {
  if (s.ListFailure) {
    // A list that failed has nothing more to give: both are released, the failure is reported.
    s.ErrorFile.Abandon();
    s.ShiftFile.Abandon();
    return;
  }
  try {
    s.ErrorFile.Close();
  } catch (...) {
    s.ShiftFile.Abandon();
    throw;
  }
  s.ShiftFile.Close();
}

void AbandonFiles(AcquisitionState& s) {
  s.RecordingFile.Abandon();
  s.ErrorFile.Abandon();
  s.ShiftFile.Abandon();
}

}  // namespace velmont
