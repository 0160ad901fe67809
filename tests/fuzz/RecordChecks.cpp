/*
 * Checks each record the export hands to the sink by decoding it with libmseed. It then folds the
 * record's bytes into a 64-bit FNV-1a digest, so runs of the same input fed whole and in chunks
 * can be compared.
 */
#include "RecordChecks.h"

#include <libmseed.h>

#include <vector>

#include "CivilTime.h"
#include "LoopInvariants.h"

namespace velmont::fuzz {

void CheckingSink::TakeRecord(const MiniSeedRecord& record) {
  ++records_;
  if (record.length != 512)
    InvariantBroken("a miniSEED record of 512 bytes", static_cast<long long>(record.length));
  // libmseed parses a private copy, never record.bytes itself.
  std::vector<char> copy(record.bytes, record.bytes + record.length);
  MSRecord* msr = nullptr;
  // 512 is the expected record length, and the 1 asks libmseed to decode the samples, so
  // numsamples can be compared with samplecnt.
  const int rc = msr_parse(copy.data(), static_cast<int>(copy.size()), &msr, 512, 1, 0);
  if (rc != MS_NOERROR || !msr) InvariantBroken("libmseed parses every record", rc);
  if (msr->encoding != DE_STEIM2 || !msr->Blkt1000 || !msr->Blkt1001)
    InvariantBroken("Steim-2 with blockettes 1000 and 1001", msr->encoding);
  if (msr->numsamples != msr->samplecnt || msr->samplecnt < 1)
    InvariantBroken("a record decodes to the samples its header names",
                    static_cast<long long>(msr->numsamples));
  if (msr->starttime != record.startTimeUs)
    InvariantBroken("a record starts at its first sample's time",
                    static_cast<long long>(msr->starttime - record.startTimeUs));
  if (DayNumber(record.startTimeUs) != DayNumber(record.endTimeUs))
    InvariantBroken("a record never spans UTC midnight", static_cast<long long>(record.startTimeUs));
  msr_free(&msr);
  // Only records that passed every check reach this line, since each failed check aborts.
  for (std::size_t i = 0; i < record.length; ++i) digest_ = (digest_ ^ record.bytes[i]) * 1099511628211ull;
}

}  // namespace velmont::fuzz
