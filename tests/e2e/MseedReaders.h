#pragma once
// The miniSEED archive read back three ways: libmseed (with checks of every record's form),
// seisplotjs (npm, installed under tests/mseed-reader the first time) and mseed2sac (Debian).
// Each gives the samples of every stream, "NET.STA.LOC.CHA" -> samples in time order.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velmont::e2e {

struct ReadSample {
  std::int64_t timeUs = 0;
  std::int32_t value = 0;
  int quality = -1;  // blockette 1001 of the sample's record (-1: not known to the reader)
  int ioFlags = 0;
  int dqFlags = 0;
};
using ReadArchive = std::map<std::string, std::vector<ReadSample>>;

// Every regular file under dir.
std::vector<std::filesystem::path> ArchiveFiles(const std::filesystem::path& dir);

// libmseed. Adds to `problems` each record that is not 512 bytes of Steim-2 with blockettes 1000
// and 1001, that spans UTC midnight, or that lies in another day file than its start time names.
ReadArchive ReadWithLibmseed(const std::filesystem::path& dir, std::vector<std::string>& problems);

// seisplotjs: times to the millisecond as the library keeps them (msTimes), or from its BTime
// fields and blockette 1001 microseconds. Empty with a problem when node or the package fails.
ReadArchive ReadWithSeisplotjs(const std::filesystem::path& dir, bool msTimes,
                               std::vector<std::string>& problems);

// mseed2sac: one SAC file per trace segment, converted in scratch.
ReadArchive ReadWithMseed2sac(const std::filesystem::path& dir, const std::filesystem::path& scratch,
                              std::vector<std::string>& problems);

}  // namespace velmont::e2e
