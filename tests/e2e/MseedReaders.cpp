/*
 * Reads a miniSEED archive back through three independent readers into one shape, a map from
 * NET.STA.LOC.CHA to samples with microsecond times. libmseed runs in process and checks each
 * record's form, day and file; seisplotjs runs as a node child whose text lines are parsed, its
 * package installed under a file lock on first use; mseed2sac converts to SAC files whose binary
 * headers are decoded here. Sample times are the record start plus i × 10^6 / rate rounded, and
 * failures go into problems instead of exceptions.
 */
#include "MseedReaders.h"

#include <libmseed.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "CivilTime.h"
#include "E2eSupport.h"
#include "SdsArchive.h"

namespace velmont::e2e {
namespace {

const std::filesystem::path ReaderDir = VELMONT_MSEED_READER_DIR;

std::string Key(std::string net, std::string sta, std::string loc, std::string chan) {
  // A location of "--" and an empty one give the same key: both yield "N.S..C".
  if (loc == "--") loc.clear();
  return net + "." + sta + "." + loc + "." + chan;
}

void SortByTime(ReadArchive& archive) {
  // stable_sort keeps the read order of samples whose times are equal.
  for (auto& [key, samples] : archive)
    std::stable_sort(samples.begin(), samples.end(),
                     [](const ReadSample& a, const ReadSample& b) { return a.timeUs < b.timeUs; });
}

std::int64_t SampleOffsetUs(std::int64_t i, double rate) {
  // Offsets are rounded to the microsecond: i = 1 at 3 Hz gives 333333, i = 7 at 100 Hz gives
  // 70000.
  return std::llround(static_cast<double>(i) * 1e6 / rate);
}

}  // namespace

std::vector<std::filesystem::path> ArchiveFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(dir)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

ReadArchive ReadWithLibmseed(const std::filesystem::path& dir, std::vector<std::string>& problems) {
  ReadArchive out;
  SdsArchive layout(dir);
  for (const auto& file : ArchiveFiles(dir)) {
    MSRecord* msr = nullptr;
    off_t fpos = 0;
    int last = 0;
    int rc = 0;
    // libmseed arguments: record length detected, non-data skipped, samples unpacked, quiet; fpos
    // receives each record's offset in the file.
    while ((rc = ms_readmsr(&msr, file.c_str(), 0, &fpos, &last, 1, 1, 0)) == MS_NOERROR) {
      const std::string where = file.filename().string() + " @" + std::to_string(fpos);
      if (msr->reclen != 512 || msr->encoding != DE_STEIM2 || !msr->Blkt1000 || !msr->Blkt1001 ||
          msr->sampletype != 'i')
        problems.push_back(where + ": not a 512-byte Steim-2 record with blockettes 1000 and 1001");
      const std::int64_t start = msr->starttime;
      // Time of the record's last sample, so a record whose samples cross into the next UTC day is
      // reported.
      const std::int64_t end = start + SampleOffsetUs(msr->samplecnt - 1, msr->samprate);
      if (DayNumber(start) != DayNumber(end)) problems.push_back(where + ": spans UTC midnight");
      MiniSeedRecord r;
      r.network = msr->network;
      r.station = msr->station;
      r.location = msr->location;
      r.channel = msr->channel;
      r.startTimeUs = start;
      // The SDS layout names the file a record of this stream and start time belongs in; a record
      // found in any other file is reported.
      if (layout.DayFile(r) != file) problems.push_back(where + ": belongs in " + layout.DayFile(r).string());
      auto& samples = out[Key(msr->network, msr->station, msr->location, msr->channel)];
      const auto* values = static_cast<const std::int32_t*>(msr->datasamples);
      for (std::int64_t i = 0; i < msr->numsamples; ++i)
        samples.push_back({start + SampleOffsetUs(i, msr->samprate), values[i],
                           msr->Blkt1001 ? msr->Blkt1001->timing_qual : -1, msr->fsdh->io_flags,
                           msr->fsdh->dq_flags});
    }
    // The loop stops on any other return; only end of file means every record was read.
    if (rc != MS_ENDOFFILE) problems.push_back(file.string() + ": libmseed: " + ms_errorstr(rc));
    // A call with no file name frees the reader's file state and the record.
    ms_readmsr(&msr, nullptr, 0, nullptr, nullptr, 0, 0, 0);
  }
  SortByTime(out);
  return out;
}

ReadArchive ReadWithSeisplotjs(const std::filesystem::path& dir, bool msTimes,
                               std::vector<std::string>& problems) {
  ReadArchive out;
  TempDir tmp;
  // The outer check skips the shell once installed; the inner one runs under the lock, so a test
  // that waited for another's install does not run npm ci again.
  if (!std::filesystem::exists(ReaderDir / "node_modules" / "seisplotjs")) {
    // The first run installs the pinned reader from its lock file (one test at a time does it).
    Child npm({"/bin/sh", "-c",
               "cd '" + ReaderDir.string() +
                   "' && flock /tmp/velmont-mseed-reader.lock sh -c "
                   "'[ -d node_modules/seisplotjs ] || npm ci --no-audit --no-fund --ignore-scripts'"},
              tmp.Path());
    if (npm.Wait(240000) != 0) {
      problems.push_back("npm ci in " + ReaderDir.string() + " failed: " + npm.Stderr());
      return out;
    }
  }
  // node is found through env's PATH search, which Child's posix_spawn does not do.
  std::vector<std::string> args = {"/usr/bin/env", "node", (ReaderDir / "read-mseed.mjs").string()};
  for (const auto& f : ArchiveFiles(dir)) args.push_back(f.string());
  Child node(args, tmp.Path());
  if (node.Wait(120000) != 0) {
    problems.push_back("seisplotjs reader failed: " + node.Stderr());
    return out;
  }
  std::istringstream lines(node.Stdout());
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string net, sta, loc, chan;
    std::int64_t startMs = 0, count = 0;
    int year, day, hour, minute, second, tenth, usec, io, dq, quality, size, encoding;
    double rate = 0;
    f >> net >> sta >> loc >> chan >> startMs >> year >> day >> hour >> minute >> second >> tenth >> usec >>
        rate >> io >> dq >> quality >> size >> encoding >> count;
    // Only 512-byte records with encoding 11, Steim-2 in SEED, are taken; other lines are reported
    // and skipped.
    if (!f || size != 512 || encoding != 11) {
      problems.push_back("seisplotjs: unexpected record: " + line.substr(0, 120));
      continue;
    }
    // Day of year is 1-based; tenth is in units of 100 µs, so tenth 5 and usec 3 add 503 µs to the
    // second.
    const std::int64_t btimeUs =
        ((DaysFromCivil(year, 1, 1) + day - 1) * 86400 + hour * 3600 + minute * 60 + second) * 1'000'000LL +
        tenth * 100LL + usec;
    const std::int64_t start = msTimes ? startMs * 1000 : btimeUs;
    auto& samples = out[Key(net, sta, loc, chan)];
    for (std::int64_t i = 0; i < count; ++i) {
      std::int32_t v = 0;
      f >> v;
      samples.push_back({start + SampleOffsetUs(i, rate), v, quality, io, dq});
    }
  }
  // Times cut to the millisecond may put a record's last samples after the next record's first:
  // the records' own order (the files' order is the days') is kept then.
  if (!msTimes) SortByTime(out);
  return out;
}

ReadArchive ReadWithMseed2sac(const std::filesystem::path& dir, const std::filesystem::path& scratch,
                              std::vector<std::string>& problems) {
  ReadArchive out;
  std::filesystem::create_directories(scratch);
  std::string command = "cd '" + scratch.string() + "' && mseed2sac -O";
  for (const auto& f : ArchiveFiles(dir)) command += " '" + f.string() + "'";
  Child conv({"/bin/sh", "-c", command}, scratch);
  if (conv.Wait(120000) != 0) {
    problems.push_back("mseed2sac failed: " + conv.Stderr());
    return out;
  }
  for (const auto& e : std::filesystem::directory_iterator(scratch)) {
    if (e.path().extension() != ".SAC") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Files shorter than the 632-byte SAC header are skipped.
    if (bytes.size() < 632) continue;
    float header[70];
    std::int32_t ints[40];
    char chars[192];
    // 70 floats fill bytes 0-279, 40 ints 280-439 and 192 characters 440-631, copied in the host's
    // byte order.
    std::memcpy(header, bytes.data(), sizeof header);
    std::memcpy(ints, bytes.data() + 280, sizeof ints);
    std::memcpy(chars, bytes.data() + 440, sizeof chars);
    // Reference time nzyear..nzmsec, begin b (seconds after it), sample interval delta.
    const double delta = header[0], begin = header[5];
    // The rate is rounded to whole hertz, so a float delta near 0.01 gives exactly 100.
    const double rate = std::round(1.0 / delta);
    // nzyear, nzjday, nzhour, nzmin, nzsec and nzmsec are int words 0-5; the milliseconds scale by
    // 1000.
    const std::int64_t reference =
        ((DaysFromCivil(ints[0], 1, 1) + ints[1] - 1) * 86400 + ints[2] * 3600 + ints[3] * 60 + ints[4]) *
            1'000'000LL +
        ints[5] * 1000LL;
    const std::int64_t start = reference + std::llround(begin * 1e6);
    auto field = [&](int at, int width) {
      std::string s(chars + at, static_cast<std::size_t>(width));
      s.erase(s.find_last_not_of(' ') + 1);
      return s;
    };
    // kstnm at 0 (8), khole at 24 (8), kcmpnm at 160 (8), knetwk at 168 (8).
    std::string loc = field(24, 8);
    // -12345 is SAC's undefined value, taken as an empty location.
    if (loc == "-12345") loc.clear();
    auto& samples = out[Key(field(168, 8), field(0, 8), loc, field(160, 8))];
    const std::int32_t npts = ints[9];
    for (std::int32_t i = 0; i < npts && 632 + 4 * static_cast<std::size_t>(i + 1) <= bytes.size(); ++i) {
      float v = 0;
      std::memcpy(&v, bytes.data() + 632 + 4 * i, 4);
      // Values are rounded from float; quality and flags keep the ReadSample defaults.
      samples.push_back({start + SampleOffsetUs(i, rate), static_cast<std::int32_t>(std::lround(v))});
    }
  }
  SortByTime(out);
  return out;
}

}  // namespace velmont::e2e
