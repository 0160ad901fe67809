// Fields of a miniSEED 2 record that are set per record after libmseed packed it (big-endian):
//
//   offset  size  field
//   20      10    start time (BTIME): year u16, day of year u16, hour, minute, second, unused,
//                 ten-thousandths of a second u16
//   30      2     number of samples
//   37      1     I/O and clock flags (bit 5: clock locked)
//   38      1     data-quality flags (bit 7: time tag questionable)
//   46      2     offset of the first blockette
//   blockette: type u16, offset of the next u16; 1001: + timing quality, microseconds (int8), ...
//
// The microseconds of blockette 1001 are kept 0..99 (the start time truncated to 100 us), so
// readers that take the field as unsigned read the same time as those that take it as signed.
#include "RecordPacker.h"

#include <libmseed.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "CivilTime.h"

namespace velmont {
namespace {

std::uint16_t ReadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

void WriteU16(std::uint8_t* p, unsigned value) {
  p[0] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  p[1] = static_cast<std::uint8_t>(value & 0xFF);
}

std::uint8_t* FindBlockette(std::uint8_t* record, int length, unsigned type) {
  unsigned offset = ReadU16(record + 46);
  for (int guard = 0; offset >= 48 && offset + 4 <= static_cast<unsigned>(length) && guard < 16; ++guard) {
    if (ReadU16(record + offset) == type) return record + offset;
    offset = ReadU16(record + offset + 2);
  }
  return nullptr;
}

}  // namespace

RecordPacker::RecordPacker(const SeedCodes& codes, int sampleRate, const InstantLog& log, Output output)
    : codes_(codes), sampleRate_(std::max(1, sampleRate)), log_(log), output_(std::move(output)) {
  msr_ = msr_init(nullptr);
  if (!msr_) throw std::bad_alloc();
  std::snprintf(msr_->network, sizeof msr_->network, "%s", codes_.network.c_str());
  std::snprintf(msr_->station, sizeof msr_->station, "%s", codes_.station.c_str());
  std::snprintf(msr_->location, sizeof msr_->location, "%s", codes_.location.c_str());
  std::snprintf(msr_->channel, sizeof msr_->channel, "%s", codes_.channel.c_str());
  msr_->dataquality = 'D';
  msr_->samprate = sampleRate_;
  msr_->sampletype = 'i';
  msr_->encoding = DE_STEIM2;
  msr_->reclen = RecordLength;
  msr_->byteorder = 1;
  blkt_1001_s b1001{};
  msr_addblockette(msr_, reinterpret_cast<char*>(&b1001), sizeof b1001, 1001, 0);
  values_.reserve(PackBatch + 1);
}

RecordPacker::~RecordPacker() {
  msr_->datasamples = nullptr;  // ours, not libmseed's
  msr_free(&msr_);
}

void RecordPacker::PackFull() {
  if (values_.size() > MaxSamplesPerRecord) Pack(false);
}

void RecordPacker::Flush() {
  if (!values_.empty()) Pack(true);
}

void RecordPacker::Pack(bool flush) {
  msr_->datasamples = values_.data();
  msr_->numsamples = static_cast<int64_t>(values_.size());
  msr_->starttime = FirstTimeUs();
  recordFirst_ = 0;
  int64_t packed = 0;
  const int made = msr_pack(msr_, &RecordPacker::OnRecord, this, &packed, flush ? 1 : 0, 0);
  msr_->datasamples = nullptr;
  msr_->numsamples = 0;
  const auto taken =
      static_cast<std::size_t>(std::clamp<int64_t>(packed, 0, static_cast<int64_t>(values_.size())));
  values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(taken));
  first_ += static_cast<std::int64_t>(taken);
  if (!values_.empty()) firstTimeUs_ = log_.At(first_).timeUs;
  // Never with valid codes and samples; were it to happen, the samples would pile up unpacked.
  if (made < 0) throw std::runtime_error("miniSEED: the samples of " + codes_.channel + " cannot be packed");
}

void RecordPacker::OnRecord(char* record, int length, void* self) {
  static_cast<RecordPacker*>(self)->TakeRecord(reinterpret_cast<std::uint8_t*>(record), length);
}

void RecordPacker::TakeRecord(std::uint8_t* record, int length) {
  const std::size_t count = ReadU16(record + 30);
  if (count == 0 || recordFirst_ + count > values_.size()) return;  // never: libmseed packs what it was given
  const InstantMeta& first = log_.At(first_ + static_cast<std::int64_t>(recordFirst_));

  const CivilTime t = CivilFromMicros(first.timeUs);
  WriteU16(record + 20, static_cast<unsigned>(t.year));
  WriteU16(record + 22, static_cast<unsigned>(t.dayOfYear));
  record[24] = static_cast<std::uint8_t>(t.hour);
  record[25] = static_cast<std::uint8_t>(t.minute);
  record[26] = static_cast<std::uint8_t>(t.second);
  record[27] = 0;
  WriteU16(record + 28, static_cast<unsigned>(t.microsecond / 100));
  record[37] = first.ioFlags;
  record[38] = first.dqFlags;
  if (std::uint8_t* b1001 = FindBlockette(record, length, 1001)) {
    b1001[4] = first.quality;
    b1001[5] = static_cast<std::uint8_t>(t.microsecond % 100);
  }

  MiniSeedRecord out;
  out.network = codes_.network;
  out.station = codes_.station;
  out.location = codes_.location;
  out.channel = codes_.channel;
  out.startTimeUs = first.timeUs;
  out.endTimeUs = first.timeUs + static_cast<std::int64_t>(count - 1) * 1'000'000 / sampleRate_;
  out.bytes = record;
  out.length = static_cast<std::size_t>(length);
  recordFirst_ += count;
  output_(out);
}

}  // namespace velmont
