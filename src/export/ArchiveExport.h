#pragma once
// The live SDS archive as one piece: the export stage with the archive as its first sink. The
// window and the headless monitor each keep one while "Save miniSEED" / --mseed is on; more sinks
// (SeedLink, DataLink) may be added beside the archive.
#include <cstdint>
#include <filesystem>
#include <string>

#include "ExportSettings.h"
#include "MiniSeedExport.h"
#include "SdsArchive.h"

namespace velmont {

// Now, microseconds since 1970-01-01 UTC.
std::int64_t SystemNowUs();

class ArchiveExport {
 public:
  ArchiveExport(const std::filesystem::path& archiveDir, const ExportSettings& settings)
      : archive_(archiveDir), export_(settings, SystemNowUs) {
    export_.AddSink(&archive_);
  }
  MiniSeedExport& Export() { return export_; }
  SdsArchive& Archive() { return archive_; }

 private:
  SdsArchive archive_;
  MiniSeedExport export_;
};

}  // namespace velmont
