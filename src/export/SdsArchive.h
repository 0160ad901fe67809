#pragma once
// The SDS archive, the layout SeisComP and ObsPy read directly:
//   DIR/YEAR/NET/STA/CHAN.D/NET.STA.LOC.CHAN.D.YEAR.DOY
// Each record is appended to the day file of its first sample (a record never spans UTC midnight),
// so a new run goes on in the files it finds. The records of one block of the stream are written
// together, one write per day file, before the stream goes on: what an archive reader sees is whole
// records, and a crash loses nothing the stream has gone past.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RecordSink.h"

namespace velmont {

class SdsArchive final : public RecordSink {
 public:
  explicit SdsArchive(std::filesystem::path root);
  ~SdsArchive() override;
  SdsArchive(const SdsArchive&) = delete;
  SdsArchive& operator=(const SdsArchive&) = delete;

  // Called once, at the first write failure (the acquisition goes on; the archive takes no more).
  void SetFailureHandler(std::function<void(const std::string&)> handler) { onFailure_ = std::move(handler); }

  void TakeRecord(const MiniSeedRecord& record) override;
  void EndOfBatch() override;
  void AcquisitionEnded() override;

  // The day file of a record.
  std::filesystem::path DayFile(const MiniSeedRecord& record) const;
  // The write failure, if there was one (empty when none); records after it are dropped.
  std::string TakeError();
  std::int64_t RecordsWritten() const { return written_; }

 private:
  struct OpenFile {
    std::filesystem::path path;
    std::int64_t day = 0;  // UTC day of the file, days since 1970
    int fd = -1;
    std::vector<std::uint8_t> pending;  // records not written yet
    std::int64_t pendingRecords = 0;
  };
  void WritePending(OpenFile& file);
  void CloseAll();
  void Fail(std::string message);

  std::filesystem::path root_;
  std::map<std::string, OpenFile> files_;  // by NET.STA.LOC.CHAN
  std::string error_;
  bool failed_ = false;
  std::function<void(const std::string&)> onFailure_;
  std::int64_t written_ = 0;
};

}  // namespace velmont
