// Fuzz target of the SeedLink command parser and session: the first byte picks the chunk size, the
// rest is what a client sends. The same input fed whole and in chunks must give the same bytes out,
// and the output must be made of whole replies and packets only (never a piece of a record).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "RecordRing.h"
#include "SeedLinkSession.h"

namespace {

using namespace velmont;

constexpr std::size_t Budget = 4096;

void FillRing(RecordRing& ring) {
  static std::uint8_t bytes[512];
  const char* const channels[] = {"SHZ", "SHN", "SHE"};
  for (int i = 0; i < 12; ++i) {
    std::memset(bytes, i, sizeof bytes);
    MiniSeedRecord r;
    r.network = "XX";
    r.station = i % 4 == 3 ? "OTHER" : "VORN";
    r.location = i % 5 == 0 ? "" : "00";
    r.channel = channels[i % 3];
    r.startTimeUs = (1709251200LL + i * 5) * 1000000;
    r.endTimeUs = r.startTimeUs + 9000000;
    r.bytes = bytes;
    r.length = sizeof bytes;
    ring.Append(r);
  }
}

std::string Run(std::string_view input, std::size_t chunk) {
  // Starts near the 24-bit wrap, and small enough that a lagging client happens.
  RecordRing ring(8 * (512 + sizeof(RingRecord)), 0xFFFFF8);
  FillRing(ring);
  SeedLinkIdentity id;
  SeedLinkSession session(ring, id);
  for (std::size_t at = 0; at < input.size(); at += chunk) session.Receive(input.substr(at, chunk), 0);
  std::string out;
  for (int round = 0; round < 4; ++round) {
    session.Pump(Budget);
    const std::string piece = session.TakeOutput();
    out += piece;
  }
  return out;
}

// Whole pieces only: replies, HELLO's two lines, INFO records, data packets, END.
bool WellFormed(const std::string& out) {
  std::size_t at = 0;
  while (at < out.size()) {
    if (out.compare(at, 6, "SLINFO") == 0) {
      at += 520;
    } else if (out.compare(at, 2, "SL") == 0) {
      at += 520;
    } else if (out.compare(at, 3, "END") == 0 && at + 3 == out.size()) {
      at += 3;
    } else {
      const std::size_t eol = out.find("\r\n", at);
      if (eol == std::string::npos) return false;
      at = eol + 2;
    }
  }
  return at == out.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 16;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string whole = Run(input, input.size() + 1);
  const std::string split = Run(input, chunk);
  if (whole != split) {
    std::fprintf(stderr, "whole and chunked (%zu) outputs differ: %zu vs %zu bytes\n", chunk, whole.size(),
                 split.size());
    std::abort();
  }
  if (!WellFormed(whole)) {
    std::fprintf(stderr, "output holds a broken piece\n");
    std::abort();
  }
  return 0;
}
