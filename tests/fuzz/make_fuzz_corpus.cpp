// Writes the fuzz target's seed corpus: short simulated streams at several settings (boot text,
// header, GPS fix after a second, each kind of fault) and the framing cases of the engine tests.
// Each file is an input as FuzzInput.h reads it. Usage: make_fuzz_corpus DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "Constants.h"
#include "StreamGenerator.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using velmont::sim::FaultKind;
using velmont::sim::SimConfig;

// Option byte 0.
enum Flags : std::uint8_t {
  // Each bit sets one box of the window before START, and bits combine by OR, as SaveAll |
  // HighPass gives 0x17.
  SaveStream = 0x01,
  SaveErrors = 0x02,
  SaveShift = 0x04,
  OneSecondScreen = 0x08,
  HighPass = 0x10,
  AutoScale = 0x20,
  KeepOffset = 0x40,
  ExtHeader = 0x80,
};
// The three save boxes together: 0x01 | 0x02 | 0x04 = 0x07.
constexpr std::uint8_t SaveAll = SaveStream | SaveErrors | SaveShift;

// Maps a sample rate to its index in the option byte: 25, 100 and 1000 give 0 to 2, and any other
// rate, 4000 among them, falls to 3.
int RateIndex(int rate) {
  switch (rate) {
    case 25:
      return 0;
    case 100:
      return 1;
    case 1000:
      return 2;
    default:
      return 3;
  }
}

// The four option bytes and config.txt in front of the stream.
Bytes Input(std::uint8_t flags, int channels, int rate, std::uint8_t chunking, const Bytes& stream,
            std::string_view config = {}, bool narrow = false, int pauseChunks = 0) {
  // Byte 1 packs four settings into one value: channels 1 to 6 take 0 to 5, the rate adds 6 per
  // index, narrow adds 24 and each pause chunk adds 48. So 4 channels at 25 Hz, narrow, gives 3 +
  // 0 + 24 = 27, and 6 channels at index 3, narrow, gives 5 + 18 + 24 = 47, still below the 48 of
  // one pause chunk. Byte 3 holds the config length in a single byte, 0 to 255.
  Bytes in = {
      flags,
      static_cast<std::uint8_t>((channels - 1) + 6 * RateIndex(rate) + (narrow ? 24 : 0) + 48 * pauseChunks),
      chunking, static_cast<std::uint8_t>(config.size())};
  // config.txt sits between the four bytes and the stream, so the length byte alone marks where
  // the stream begins.
  in.insert(in.end(), config.begin(), config.end());
  in.insert(in.end(), stream.begin(), stream.end());
  return in;
}

Bytes Simulate(SimConfig c, int seconds) {
  // The start lies one second before a midnight, so every simulated stream of two or more seconds
  // crosses a day boundary.
  c.seconds = seconds;
  c.startGpsSeconds = velmont::sim::GpsSecondsFromCivil(2024, 3, 1, 23, 59, 59);
  velmont::sim::StreamGenerator generator(c);
  Bytes out;
  generator.Preamble(out);
  // The call does all the work, appending one second at a time until the generator reports the
  // end, so the body stays empty.
  while (generator.AppendSecond(out)) {
  }
  return out;
}

SimConfig Config(int channels, int rate) {
  SimConfig c;
  c.channels = channels;
  c.sampleRate = rate;
  return c;
}

Bytes Hex(std::string_view hex) {
  Bytes out;
  // Reads pairs of hex digits and skips spaces between them. The i + 1 bound drops a trailing
  // single digit, so "80 8" gives only 0x80.
  for (std::size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return out;
}

Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes Payload(int n) {
  Bytes out;
  // Values run from 1 to 127 and then wrap back to 1, so i = 127 gives 1 again. No payload byte
  // reaches 0x80 or above, the range of the marker bytes these cases write.
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(i % 0x7F + 1));
  return out;
}

// The left side is taken by value and appended to, so chains such as Hex(...) + p12 + Hex(...)
// leave their parts untouched.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string GpsChars(std::string_view hhmmss, std::string_view sats) {
  // Overwrites six characters at index 43 with hhmmss and two at index 63 with sats. An argument
  // of another length changes the text's length by the difference.
  std::string text(velmont::GpsPlaceholderText);
  text.replace(43, 6, hhmmss);
  text.replace(63, 2, sats);
  return text;
}

void Write(const std::filesystem::path& dir, const std::string& name, const Bytes& input) {
  // Binary mode writes every byte as given, and a file of the same name is truncated and
  // rewritten.
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
}

// Odd channel counts save everything, while even ones save only the stream and show one-second
// screens. Chunking is channels * 8 + 5, from 13 for one channel up to 53 for six, so each seed
// sizes its chunks differently.
void WriteSimulated(const std::filesystem::path& dir) {
  // Every channel count at the two low rates: two seconds with boot text and header.
  for (int channels = 1; channels <= 6; ++channels)
    for (int rate : {25, 100})
      Write(dir, "sim-" + std::to_string(channels) + "ch-" + std::to_string(rate) + "hz",
            Input(channels % 2 ? SaveAll : SaveStream | OneSecondScreen, channels, rate,
                  static_cast<std::uint8_t>(channels * 8 + 5), Simulate(Config(channels, rate), 2)));
  // The high rates: one second of one channel.
  Write(dir, "sim-1ch-1000hz", Input(SaveAll, 1, 1000, 0x36, Simulate(Config(1, 1000), 1)));
  // 4000 Hz has no index of its own and takes index 3 in the option byte.
  Write(dir, "sim-1ch-4000hz", Input(SaveAll | OneSecondScreen, 1, 4000, 0x07, Simulate(Config(1, 4000), 1)));

  // The header says otherwise than the boxes: the header's values win.
  Write(dir, "sim-header-differs", Input(SaveAll, 6, 25, 0x2C, Simulate(Config(2, 25), 2)));
  // No boot text, no header: the boxes' settings hold.
  SimConfig bare = Config(3, 25);
  bare.bootText = false;
  bare.header = false;
  Write(dir, "sim-no-preamble", Input(SaveAll | HighPass, 3, 25, 0x1D, Simulate(bare, 3)));
  // The GPS fix comes after a second; the temperature rides on every GPS block.
  SimConfig late = Config(2, 25);
  late.gpsAfterSeconds = 1;
  late.temperatureEvery = 1;
  Write(dir, "sim-gps-after", Input(SaveAll | AutoScale, 2, 25, 0x0C, Simulate(late, 3)));
  // Not recording: GPS blocks are read as 70 characters.
  Write(dir, "sim-not-recording",
        Input(SaveErrors | KeepOffset, 4, 25, 0x15, Simulate(Config(4, 25), 2), {}, true));

  // One file per fault, struck in the second second.
  const std::pair<FaultKind, const char*> faults[] = {
      {FaultKind::ShortBlock, "short-block"}, {FaultKind::LongBlock, "long-block"},
      {FaultKind::DropBlock, "drop-block"},   {FaultKind::BadGpsTag, "bad-gps-tag"},
      {FaultKind::Garbage, "garbage"},        {FaultKind::NoMark, "no-mark"},
      {FaultKind::MidHeader, "mid-header"},   {FaultKind::SuddenEnd, "sudden-end"},
  };
  // k numbers the eight faults 0 to 7 and cycles the channel count through 1, 2 and 3. The
  // chunking byte 0x08 * k + k % 8 equals 9 * k since k stays below 8; for example, k = 5 gives 3
  // channels and chunking 45.
  int k = 0;
  for (const auto& [kind, name] : faults) {
    SimConfig c = Config(k % 3 + 1, 25);
    c.faults.push_back({kind, 0.0, 1});
    // Only the mid-header fault sets pause chunks, to 3, which adds 3 * 48 = 144 to byte 1.
    Write(dir, std::string("sim-fault-") + name,
          Input(SaveAll, k % 3 + 1, 25, static_cast<std::uint8_t>(0x08 * k + k % 8), Simulate(c, 3), {},
                false, kind == FaultKind::MidHeader ? 3 : 0));
    ++k;
  }
  // Random faults of every kind at once.
  SimConfig noisy = Config(3, 100);
  // Each of the four kinds gets 0.02 and no fixed second, unlike the single faults above, which
  // carry 0.0 and second 1.
  for (FaultKind kind :
       {FaultKind::ShortBlock, FaultKind::LongBlock, FaultKind::DropBlock, FaultKind::Garbage})
    noisy.faults.push_back({kind, 0.02, std::nullopt});
  Write(dir, "sim-faults-random", Input(SaveAll, 3, 100, 0x5E, Simulate(noisy, 2)));

  // config.txt read at START, then a stream without header.
  const std::string config =
      "* ext header\r\nHALD_V=V1.0;\r\nDEV_NO=042\r\nCH_NUM=2\r\nS_RATE=25\r\nP_AMPL=4\r\n";
  // The config names 2 channels at 25 Hz while the boxes say 3 at 100, so a run shows which of the
  // two sets the engine. Its lines end in CRLF, and the first one starts with "*".
  SimConfig headerless = Config(2, 25);
  headerless.header = false;
  Write(dir, "sim-config-txt", Input(SaveAll | ExtHeader, 3, 100, 0x13, Simulate(headerless, 2), config));
  // Same flags and boxes, but with no config text, so the length byte is 0 and the stream follows
  // the option bytes directly.
  Write(dir, "config-missing", Input(SaveAll | ExtHeader, 3, 100, 0x03, Simulate(headerless, 1)));
}

// The framing cases of the engine tests (tests/core/test_stream_framing.cpp), three channels.
void WriteFraming(const std::filesystem::path& dir) {
  // p12 is the block body of normal length in these cases. eleven-bytes (11) and overlong-block
  // (13 plus 01 02, 15 in all) depart from it.
  const Bytes p12 = Payload(12);
  const std::string gps = GpsChars("123456", "07");
  // Padded with 'x' to 600 bytes, more than the 512 that the header-cut-at-512 case names.
  std::string header600 = "HALD_V=V1.2;DEV_NO=123;";
  header600.resize(600, 'x');
  // Cases keep flags SaveAll and rate 100 unless they say otherwise, as second-complete sets 25
  // and the not-recorded cases set SaveErrors alone.
  struct Case {
    const char* name;
    Bytes stream;
    std::uint8_t flags = SaveAll;
    int rate = 100;
  };
  // boot-line-at-255 carries 254 + 3 = 257 characters after its F8 marker.
  const Case cases[] = {
      {"begins-mid-block", Hex("05 06 07 80") + p12 + Hex("80") + p12},
      {"correct-blocks", Hex("80") + p12 + Hex("9F") + p12 + Hex("80")},
      {"back-to-back-markers", Hex("80") + p12 + Hex("80 80") + p12 + Hex("80")},
      {"eleven-bytes", Hex("80") + Payload(11) + Hex("80") + p12 + Hex("80")},
      {"overlong-block", Hex("80") + Payload(13) + Hex("01 02 80") + p12 + Hex("80")},
      {"stray-markers", Hex("80") + p12 + Hex("E0 01 02 EF 03 80") + p12 + Hex("80")},
      {"second-complete", Hex("80") + p12 + Hex("80") + p12 + Hex("80") + p12 + Hex("80"), SaveAll, 25},
      {"gps-recorded-76", Hex("A0") + Text(gps) + Hex("80") + p12 + Hex("80")},
      {"gps-recorded-short", Hex("A0") + Text(gps.substr(0, 60)) + Hex("80") + p12 + Hex("80")},
      {"gps-not-recorded", Hex("A0") + Text(gps) + Hex("80") + p12 + Hex("80"), SaveErrors},
      {"time-shift", Hex("B0 01 02 80") + p12 + Hex("80")},
      {"header-pairs",
       Hex("80") + p12 + Hex("F0") + Text("HALD_V=V1.2;DEV_NO=123;E_NAME") + Hex("80") + p12 + Hex("80")},
      {"header-changes-channels", Hex("F0") + Text("CH_NUM=2;") + Hex("80") + Payload(8) + Hex("80")},
      {"header-cut-at-512", Hex("F0") + Text(header600) + Hex("80") + p12 + Hex("80")},
      {"boot-text",
       Hex("F8") + Text("xReady\r\n") + Hex("F8") + Text("xGo\r\n") + Hex("80") + p12 + Hex("80")},
      {"boot-line-at-255", Hex("F8") + Text(std::string(254, 'a') + "bcd") + Hex("80") + p12 + Hex("80")},
      {"stop-in-data", Hex("80") + p12 + Hex("80") + Payload(5)},
      {"stop-in-gps-recorded", Hex("80") + p12 + Hex("A0") + Text(gps.substr(0, 30))},
      {"stop-in-gps-not-recorded", Hex("A0") + Text(gps.substr(0, 70)), SaveErrors},
      {"stop-in-shift", Hex("B0 01")},
      {"stop-in-boot-line", Hex("F8") + Text("xRea")},
      {"stop-in-boot-skip", Hex("F8") + Text("xGo\r\n")},
  };
  // The k-th case gets chunking byte 9 * k: 0 for the first and 189 for the 22nd and last, within
  // one byte.
  int k = 0;
  for (const Case& c : cases)
    Write(dir, std::string("framing-") + c.name,
          Input(c.flags, 3, c.rate, static_cast<std::uint8_t>(9 * k++), c.stream));
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the target directory, is accepted; any other count prints the usage and
  // returns 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // Creates the directory with any missing parents, and seed files already there are overwritten.
  std::filesystem::create_directories(dir);
  WriteSimulated(dir);
  WriteFraming(dir);
  return 0;
}
