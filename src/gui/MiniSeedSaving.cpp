/*
 * Starts and stops the live SDS archive of one acquisition. Begin drops any earlier archive and
 * detaches the driver's observer first, then attaches the new export only once the settings are
 * read and the directory exists.
 */
#include "MiniSeedSaving.h"

namespace velmont {

std::string MiniSeedSaving::Begin(const std::filesystem::path& workDir, AcquisitionDriver& driver,
                                  std::function<void(const std::string&)> onFailure) {
  archive_.reset();
  driver.SetStreamObserver(nullptr);
  ExportSettings settings;
  if (std::string error = BuildExportSettings(workDir, {}, settings); !error.empty())
    return error + " - miniSEED not saved";
  const std::filesystem::path dir = workDir / ArchiveDirName;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec))
    return dir.string() + ": cannot be created - miniSEED not saved";
  archive_ = std::make_unique<ArchiveExport>(dir, settings);
  archive_->Archive().SetFailureHandler(std::move(onFailure));
  driver.SetStreamObserver(&archive_->Export());
  return {};
}

std::string MiniSeedSaving::End(AcquisitionDriver& driver) {
  // The observer is detached before archive_.reset(), so the driver never points into a destroyed
  // export.
  driver.SetStreamObserver(nullptr);
  if (!archive_) return {};
  std::string error = archive_->Archive().TakeError();
  archive_.reset();
  return error;
}

}  // namespace velmont
