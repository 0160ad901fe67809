#include "SimOptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace velmont::sim {
namespace {

bool ToInt64(const std::string& s, std::int64_t& v) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  return !s.empty() && ec == std::errc() && p == end;
}

bool ToInt(const std::string& s, int& v) {
  std::int64_t w;
  if (!ToInt64(s, w) || w < -2147483647 || w > 2147483647) return false;
  v = static_cast<int>(w);
  return true;
}

bool ToDouble(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(sep, from);
    parts.push_back(s.substr(from, at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

// "[C:]key=value,..." with C a channel 1..6 or "all" (the default).
std::string ParseSignal(const std::string& spec, SimConfig& config) {
  int first = 1, last = 6;
  std::string body = spec;
  if (const auto colon = spec.find(':'); colon != std::string::npos) {
    const std::string ch = spec.substr(0, colon);
    body = spec.substr(colon + 1);
    if (ch != "all") {
      int c;
      if (!ToInt(ch, c) || c < 1 || c > 6) return "--signal: channel must be 1 to 6 or all: " + ch;
      first = last = c;
    }
  }
  for (const auto& item : Split(body, ',')) {
    const auto eq = item.find('=');
    double v;
    if (eq == std::string::npos || !ToDouble(item.substr(eq + 1), v))
      return "--signal: expected key=number: " + item;
    const std::string key = item.substr(0, eq);
    for (int c = first; c <= last; ++c) {
      ChannelSignal& s = config.signals[static_cast<std::size_t>(c - 1)];
      if (key == "offset")
        s.offset = v;
      else if (key == "freq")
        s.frequencyHz = v;
      else if (key == "amp")
        s.amplitude = v;
      else if (key == "noise")
        s.noiseSigma = v;
      else
        return "--signal: unknown key " + key + " (offset, freq, amp, noise)";
    }
    if (key == "noise" && v < 0) return "--signal: noise must not be negative";
  }
  return {};
}

// "kind=probability" or "kind@second", comma-separated.
std::string ParseFaults(const std::string& spec, SimConfig& config) {
  static const std::map<std::string, FaultKind> kinds = {
      {"short", FaultKind::ShortBlock}, {"long", FaultKind::LongBlock},  {"drop", FaultKind::DropBlock},
      {"badtag", FaultKind::BadGpsTag}, {"garbage", FaultKind::Garbage}, {"nomark", FaultKind::NoMark},
      {"header", FaultKind::MidHeader}, {"end", FaultKind::SuddenEnd},   {"jump", FaultKind::GpsJump}};
  for (const auto& item : Split(spec, ',')) {
    const auto sep = item.find_first_of("=@");
    const auto kind = kinds.find(item.substr(0, sep));
    if (sep == std::string::npos || kind == kinds.end())
      return "--faults: expected KIND=P or KIND@SECOND with KIND one of short, long, drop, badtag, garbage, "
             "nomark, header, end, jump: " +
             item;
    FaultRule rule;
    rule.kind = kind->second;
    const std::string value = item.substr(sep + 1);
    if (item[sep] == '=') {
      if (!ToDouble(value, rule.probability) || rule.probability < 0 || rule.probability > 1)
        return "--faults: probability must be 0 to 1: " + item;
    } else {
      std::int64_t at;
      if (!ToInt64(value, at) || at < 0) return "--faults: second must be 0 or more: " + item;
      rule.atSecond = at;
    }
    config.faults.push_back(rule);
  }
  return {};
}

}  // namespace

bool ParseGpsTime(const std::string& text, std::int64_t& gpsSeconds) {
  int y, mo, d, h, mi, s;
  char sep;
  int used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &s, &used) != 7 ||
      used != static_cast<int>(text.size()) || (sep != ' ' && sep != 'T'))
    return false;
  if (y < 1980 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 ||
      s < 0)
    return false;
  gpsSeconds = GpsSecondsFromCivil(y, mo, d, h, mi, s);
  const CivilTime back = CivilFromGpsSeconds(gpsSeconds);
  return back.day == d && back.month == mo && gpsSeconds >= 0;  // 31 April and the like are refused
}

std::string ParseSimCommand(const std::vector<std::string>& args, SimCommand& command) {
  SimCommand& c = command;
  bool startGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    auto intOption = [&](int& target) -> std::string {
      if (!value(v)) return a + " needs a value";
      if (!ToInt(v, target)) return a + ": not a whole number: " + v;
      return {};
    };
    std::string error;
    if (a == "--help" || a == "-h") {
      c.help = true;
    } else if (a == "--pty") {
      c.toPty = true;
    } else if (a == "--realtime") {
      c.realtime = true;
    } else if (a == "--no-boot") {
      c.config.bootText = false;
    } else if (a == "--no-header") {
      c.config.header = false;
    } else if (a == "--out") {
      if (!value(c.outPath) || c.outPath.empty()) error = "--out needs a file name or -";
    } else if (a == "--channels") {
      error = intOption(c.config.channels);
    } else if (a == "--rate") {
      error = intOption(c.config.sampleRate);
    } else if (a == "--gain") {
      error = intOption(c.config.gain);
    } else if (a == "--baud") {
      error = intOption(c.config.baud);
    } else if (a == "--leap") {
      error = intOption(c.config.leapSeconds);
    } else if (a == "--gps-after") {
      error = intOption(c.config.gpsAfterSeconds);
    } else if (a == "--temperature-every") {
      error = intOption(c.config.temperatureEvery);
    } else if (a == "--shift-steady") {
      c.config.shiftDriftTicksPerSecond = 0;
      c.config.shiftJitter = false;
    } else if (a == "--device-number") {
      if (!value(c.config.deviceNumber)) error = a + " needs a value";
    } else if (a == "--seconds") {
      std::int64_t n;
      if (!value(v))
        error = a + " needs a value";
      else if (!ToInt64(v, n) || n < 1)
        error = "--seconds must be 1 or more: " + v;
      else
        c.config.seconds = n;
    } else if (a == "--seed") {
      std::int64_t n;
      if (!value(v))
        error = a + " needs a value";
      else if (!ToInt64(v, n) || n < 0)
        error = "--seed must be a whole number of 0 or more: " + v;
      else
        c.config.seed = static_cast<std::uint64_t>(n);
    } else if (a == "--start") {
      if (!value(v))
        error = a + " needs a value";
      else if (!ParseGpsTime(v, c.config.startGpsSeconds))
        error = "--start: expected \"YYYY-MM-DD hh:mm:ss\": " + v;
      startGiven = true;
    } else if (a == "--signal") {
      if (!value(v))
        error = a + " needs a value";
      else
        error = ParseSignal(v, c.config);
    } else if (a == "--faults") {
      if (!value(v))
        error = a + " needs a value";
      else
        error = ParseFaults(v, c.config);
    } else {
      error = "unknown option " + a;
    }
    if (!error.empty()) return error;
  }
  if (c.help) return {};
  if (c.toPty == !c.outPath.empty()) return "give exactly one of --pty and --out";
  if (c.toPty && c.realtime) return "--realtime goes with --out (--pty is always paced)";
  if (!startGiven) c.config.startGpsSeconds = GpsSecondsNow(c.config.leapSeconds);
  return CheckConfig(c.config);
}

std::string SimUsage() {
  return R"(usage: velmont-sim (--pty | --out FILE|-) [options]

The simulated VORN logger: sends the device's byte stream (boot text, header block, then per
second a second-mark data block, a GPS block, a time-shift block and the other data blocks).

  --pty                 create a pseudo-terminal, print its device path as the first line on
                        stdout and send the stream to it in real time at --baud
  --out FILE|-          write the stream to FILE (or stdout) as fast as possible
  --realtime            pace --out in real time like --pty
  --channels N          channels 1..6 (3)
  --rate N              samples per second 1..4000 (100)
  --gain N              amplifier gain 1..128 (16)
  --baud N              line speed in bit/s, 10 bits per byte (460800)
  --device-number D     device number, 3 to 5 digits (001)
  --seconds N           stop after N seconds (default: until stopped)
  --start "YYYY-MM-DD hh:mm:ss"
                        GPS time of the first second (default: now)
  --leap N              GPS-UTC leap seconds (18)
  --seed N              seed of the noise and the faults (1)
  --no-boot             no boot text
  --no-header           no header block
  --gps-after N         no GPS fix (no GPS and time-shift blocks) in the first N seconds
  --shift-steady        the time shift keeps its first value (no drift, no jitter)
  --temperature-every N the first and every N-th GPS block carry the temperature
  --signal [C:]K=V,...  signal of channel C (1..6, default all): offset=COUNTS, freq=HZ,
                        amp=COUNTS, noise=SIGMA (default offset=0, freq=C,
                        amp=100000, noise=50)
  --faults F,...        F = KIND=PROBABILITY (per data block for short, long, drop, garbage;
                        per second for the others) or KIND@SECOND (0-based); KIND is one of
                        short, long, drop, badtag, garbage, nomark, header, end, jump
  --help                this text

Exit codes: 0 done or stopped (SIGINT, SIGTERM), 1 runtime failure, 2 bad options.
)";
}

}  // namespace velmont::sim
