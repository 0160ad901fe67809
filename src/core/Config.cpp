// config.txt: header parameters, one "KEY=value" line each, read at START when "Ext. Header" is
// checked. Lines beginning with "*" are comments.
#include "Config.h"

#include <filesystem>
#include <fstream>

#include "Header.h"

namespace velmont {
namespace {

// Reads the entries of an open config.txt into ConfigLines. Empty lines match no key and are
// skipped, so they take none of the 20 places; entries after the 20th are ignored and reported.
bool ReadConfigLines(std::istream& in, AcquisitionState& s) {
  s.ConfigLines.clear();
  s.ConfigLineCount = 0;
  bool overflow = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a file written with CR LF
    if (line.empty() || line.front() == '*') continue;
    if (s.ConfigLineCount == ConfigLineCapacity) {
      overflow = true;
      continue;
    }
    s.ConfigLines.push_back(line);
    ++s.ConfigLineCount;
  }
  return overflow;
}

}  // namespace

std::string LoadConfig(AcquisitionState& s) {
  s.ExtHeaderLoaded = false;
  std::ifstream file;
  if (s.ExtHeaderRequested) {
    const std::filesystem::path path = s.WorkDir / ConfigFileName;
    // Only a regular file is read. A directory of that name opens on some systems but cannot be
    // read, and a FIFO would block the open until a writer came: both count as missing.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) file.open(path, std::ios::binary);
    s.ExtHeaderLoaded = file.is_open();  // a failed open is reported by the caller
  }
  if (!s.ExtHeaderLoaded) {
    std::string note = LimitToSupportedRange(s);  // the boxes refuse such values; kept as a guard
    BuildHeaderFromSettings(s);
    return note;
  }
  // A read error after the open ends the reading: the lines read so far are used.
  const bool overflow = ReadConfigLines(file, s);
  file.close();
  BuildHeaderFromConfig(s);
  std::string note = LimitToSupportedRange(s);
  if (overflow) note += " config.txt: entries after the 20th ignored ";
  return note;
}

}  // namespace velmont
