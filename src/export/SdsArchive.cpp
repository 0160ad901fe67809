/*
 * Queues miniSEED records per NET.STA.LOC.CHAN stream and appends them to SDS day files.
 * TakeRecord finds the stream's entry in files_, switches to another file when the record's UTC
 * day differs from the open one, and adds the record's bytes to that file's queue. EndOfBatch, a
 * day change and CloseAll flush each queue with a looped write. The first failure sets failed_,
 * keeps its message and calls the handler; after that TakeRecord and WritePending do nothing.
 */
#include "SdsArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CivilTime.h"

namespace velmont {

SdsArchive::SdsArchive(std::filesystem::path root) : root_(std::move(root)) {}

SdsArchive::~SdsArchive() {
  CloseAll();
}

std::filesystem::path SdsArchive::DayFile(const MiniSeedRecord& r) const {
  const CivilTime t = CivilFromMicros(r.startTimeUs);
  char doy[4];
  // Three digits and the terminator fit in doy; day 5 becomes "005".
  std::snprintf(doy, sizeof doy, "%03d", t.dayOfYear);
  const std::string year = std::to_string(t.year);
  const std::string name =
      r.network + "." + r.station + "." + r.location + "." + r.channel + ".D." + year + "." + doy;
  return root_ / year / r.network / r.station / (r.channel + ".D") / name;
}

void SdsArchive::TakeRecord(const MiniSeedRecord& r) {
  if (failed_) return;
  OpenFile& file = files_[r.network + "." + r.station + "." + r.location + "." + r.channel];
  const std::int64_t day = DayNumber(r.startTimeUs);
  // A stream's first record, or the first record of a new UTC day, flushes the old file's queue
  // before that file is closed, so earlier records stay in their own day's file.
  if (file.fd < 0 || file.day != day) {
    WritePending(file);
    if (failed_) return;
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    const std::filesystem::path path = DayFile(r);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      Fail(path.parent_path().string() + ": " + ec.message());
      return;
    }
    file.path = path;
    file.day = day;
    // O_APPEND puts records after whatever the file already holds.
    file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file.fd < 0) {
      Fail(path.string() + ": " + std::strerror(errno));
      return;
    }
  }
  file.pending.insert(file.pending.end(), r.bytes, r.bytes + r.length);
  ++file.pendingRecords;
}

void SdsArchive::EndOfBatch() {
  for (auto& [key, file] : files_) WritePending(file);
}

void SdsArchive::WritePending(OpenFile& file) {
  if (file.pending.empty() || failed_) return;
  std::size_t done = 0;
  while (done < file.pending.size()) {
    const ssize_t n = ::write(file.fd, file.pending.data() + done, file.pending.size() - done);
    // A write interrupted by a signal is retried; a write of zero bytes is reported as ENOSPC.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(file.path.string() + ": " + std::strerror(n < 0 ? errno : ENOSPC));
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // After a failure the queued records are dropped and not counted.
  if (!failed_) written_ += file.pendingRecords;
  file.pending.clear();
  file.pendingRecords = 0;
}

// Every caller checks failed_ first, so this runs and calls the handler at most once.
void SdsArchive::Fail(std::string message) {
  failed_ = true;
  error_ = std::move(message);
  if (onFailure_) onFailure_(error_);
}

void SdsArchive::AcquisitionEnded() {
  CloseAll();
}

std::string SdsArchive::TakeError() {
  std::string e;
  // The swap leaves error_ empty, so a second call returns an empty text.
  e.swap(error_);
  return e;
}

void SdsArchive::CloseAll() {
  for (auto& [key, file] : files_) {
    WritePending(file);
    if (file.fd >= 0) ::close(file.fd);
  }
  // With the map cleared, the next record of any stream opens its file again.
  files_.clear();
}

}  // namespace velmont
