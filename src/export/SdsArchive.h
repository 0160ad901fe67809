#pragma once
// The SDS archive, the layout SeisComP and ObsPy read directly:
//   DIR/YEAR/NET/STA/CHAN.D/NET.STA.LOC.CHAN.D.YEAR.DOY
// Each record is appended to the day file of its first sample (a record never spans UTC midnight),
// so a new run goes on in the files it finds. Records are written as they come, unbuffered: what an
// archive reader sees is whole records, and a crash loses nothing handed over.
#include <filesystem>
#include <map>
#include <string>

#include "RecordSink.h"

namespace velmont {

class SdsArchive final : public RecordSink {
 public:
  explicit SdsArchive(std::filesystem::path root);
  ~SdsArchive() override;
  SdsArchive(const SdsArchive&) = delete;
  SdsArchive& operator=(const SdsArchive&) = delete;

  void TakeRecord(const MiniSeedRecord& record) override;
  void AcquisitionEnded() override;

  // The day file of a record.
  std::filesystem::path DayFile(const MiniSeedRecord& record) const;
  // The first write failure since the last call (empty when none); records after it are dropped.
  std::string TakeError();
  std::int64_t RecordsWritten() const { return written_; }

 private:
  struct OpenFile {
    std::filesystem::path path;
    int fd = -1;
  };
  void CloseAll();

  std::filesystem::path root_;
  std::map<std::string, OpenFile> files_;  // by NET.STA.LOC.CHAN
  std::string error_;
  std::int64_t written_ = 0;
};

}  // namespace velmont
