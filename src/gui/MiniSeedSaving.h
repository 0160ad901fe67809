#pragma once
// The window's "Save miniSEED" choice: while it is checked at START, the acquisition writes the live
// SDS archive under the working directory's archive/, with the codes of its station.txt.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "AcquisitionDriver.h"
#include "ArchiveExport.h"

namespace velmont {

inline constexpr const char* ArchiveDirName = "archive";

class MiniSeedSaving {
 public:
  // At START. Returns why the archive cannot be written (a refused station.txt, a directory that
  // cannot be made); the acquisition then goes on without it.
  // onFailure: the archive could not be written (once, while the acquisition goes on without it).
  std::string Begin(const std::filesystem::path& workDir, AcquisitionDriver& driver,
                    std::function<void(const std::string&)> onFailure);
  // After the acquisition ended: the archive's write failure, if there was one.
  std::string End(AcquisitionDriver& driver);
  bool Active() const { return archive_ != nullptr; }

 private:
  std::unique_ptr<ArchiveExport> archive_;
};

}  // namespace velmont
