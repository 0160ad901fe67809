/*
 * Turns velmont-sim's argument list into a SimCommand. ParseSimCommand looks up each argument in
 * two tables: flags that set a field at once, and options whose take function consumes the next
 * argument and writes it straight into the command or its SimConfig. The first refusal ends
 * parsing with its message. After the loop come the mode checks, the default start time and
 * CheckConfig, which holds the range rules the option parsers leave out.
 */
#include "SimOptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

namespace velmont::sim {
namespace {

// The whole text must be the number: from_chars accepts no leading whitespace or plus sign, and p
// == end refuses trailing text such as "12x".
bool ToInt64(const std::string& s, std::int64_t& v) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  return !s.empty() && ec == std::errc() && p == end;
}

bool ToInt(const std::string& s, int& v) {
  std::int64_t w;
  // This range also refuses -2147483648, the one int value outside it.
  if (!ToInt64(s, w) || w < -2147483647 || w > 2147483647) return false;
  v = static_cast<int>(w);
  return true;
}

bool ToDouble(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtod skips leading whitespace and reads forms such as "1e3". The end test refuses trailing
  // text, and isfinite refuses "inf", "nan" and overflow to infinity such as "1e400".
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    // With no separator left, at is npos and substr takes the rest. So "a,,b" gives "a", "", "b",
    // and an empty text gives one empty part, which both callers then refuse.
    const std::size_t at = s.find(sep, from);
    parts.push_back(s.substr(from, at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

// "[C:]key=value,..." with C a channel 1..6 or "all" (the default).
std::string ParseSignal(const std::string& spec, SimConfig& config) {
  // Without a channel prefix, or with "all", each key goes to channels 1 to 6.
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
    // An item without = or without a finite number after it, including an empty item, stops the
    // parse.
    if (eq == std::string::npos || !ToDouble(item.substr(eq + 1), v))
      return "--signal: expected key=number: " + item;
    const std::string key = item.substr(0, eq);
    // An unknown key is caught at the first channel of the range; earlier items of the same spec
    // stay written, but the error still refuses the command.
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
    // Checked only after the value has been stored in every channel of the range; the returned
    // error still refuses the command.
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
    // The first = or @ decides which form the item has; the kind is the text before it.
    const auto sep = item.find_first_of("=@");
    const auto kind = kinds.find(item.substr(0, sep));
    // With no separator, substr takes the whole item as the kind, and the npos test refuses it
    // even when it names a kind.
    if (sep == std::string::npos || kind == kinds.end())
      return "--faults: expected KIND=P or KIND@SECOND with KIND one of short, long, drop, badtag, garbage, "
             "nomark, header, end, jump: " +
             item;
    FaultRule rule;
    rule.kind = kind->second;
    const std::string value = item.substr(sep + 1);
    if (item[sep] == '=') {
      // The probability must lie in [0, 1]; a rule with 0 never strikes.
      if (!ToDouble(value, rule.probability) || rule.probability < 0 || rule.probability > 1)
        return "--faults: probability must be 0 to 1: " + item;
    } else {
      std::int64_t at;
      // Seconds count from 0, the first second of the stream.
      if (!ToInt64(value, at) || at < 0) return "--faults: second must be 0 or more: " + item;
      rule.atSecond = at;
    }
    // Rules accumulate over repeated --faults. Several rules of one kind may coexist, and the
    // fault strikes when any of them does.
    config.faults.push_back(rule);
  }
  return {};
}

// An option with a value: take returns why the value is refused (empty when taken); missing is
// what the message says when the value is not there.
struct ValuedOption {
  std::function<std::string(const std::string&)> take;
  std::string missing = "needs a value";
};

std::function<std::string(const std::string&)> WholeNumber(const std::string& option, int& target) {
  // The lambda holds a reference to target, so it must not outlive it. Only the number's form is
  // checked here; its range is checked by CheckConfig.
  return [option, &target](const std::string& v) {
    return ToInt(v, target) ? std::string() : option + ": not a whole number: " + v;
  };
}

std::string TakeOutPath(const std::string& v, std::string& path) {
  // The path is stored even when empty; the returned message then stops the parse.
  path = v;
  return v.empty() ? "--out needs a file name or -" : std::string();
}

std::string TakeSeconds(const std::string& v, std::optional<std::int64_t>& seconds) {
  std::int64_t n;
  // Zero and negative lengths are refused; leaving --seconds out keeps the stream running until
  // stopped.
  if (!ToInt64(v, n) || n < 1) return "--seconds must be 1 or more: " + v;
  seconds = n;
  return {};
}

std::string TakeSeed(const std::string& v, std::uint64_t& seed) {
  std::int64_t n;
  // The text is read as a signed 64-bit number, so only seeds 0 to 2^63 - 1 can be given.
  if (!ToInt64(v, n) || n < 0) return "--seed must be a whole number of 0 or more: " + v;
  seed = static_cast<std::uint64_t>(n);
  return {};
}

std::string TakeStart(const std::string& v, std::int64_t& startGpsSeconds, bool& given) {
  // The start is marked as given even when parsing fails; the failure message ends the parse
  // anyway.
  given = true;
  if (!ParseGpsTime(v, startGpsSeconds)) return "--start: expected \"YYYY-MM-DD hh:mm:ss\": " + v;
  return {};
}

}  // namespace

bool ParseGpsTime(const std::string& text, std::int64_t& gpsSeconds) {
  int y, mo, d, h, mi, s;
  char sep;
  int used = 0;
  // %c reads the separator without skipping whitespace, and %n records how many characters were
  // read. Any trailing text, such as a time zone, makes used differ from the length, and the text
  // is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &s, &used) != 7 ||
      used != static_cast<int>(text.size()) || (sep != ' ' && sep != 'T'))
    return false;
  // Years before 1980 are refused here. The day is only checked against 31; the month's real
  // length is checked by the round trip below.
  if (y < 1980 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 ||
      s < 0)
    return false;
  gpsSeconds = GpsSecondsFromCivil(y, mo, d, h, mi, s);
  const CivilTime back = CivilFromGpsSeconds(gpsSeconds);
  // gpsSeconds >= 0 also refuses 1980-01-01 to 1980-01-05, the days before the epoch.
  return back.day == d && back.month == mo && gpsSeconds >= 0;  // 31 April and the like are refused
}

std::string ParseSimCommand(const std::vector<std::string>& args, SimCommand& command) {
  SimCommand& c = command;
  SimConfig& config = c.config;
  bool startGiven = false;

  // Flags are looked up before valued options. Both tables hold lambdas that capture c, config and
  // startGiven by reference, so they are valid only during this call.
  const std::map<std::string, std::function<void()>> flags = {
      {"--help", [&] { c.help = true; }},
      {"-h", [&] { c.help = true; }},
      {"--pty", [&] { c.toPty = true; }},
      {"--realtime", [&] { c.realtime = true; }},
      {"--no-boot", [&] { config.bootText = false; }},
      {"--no-header", [&] { config.header = false; }},
      {"--shift-steady",
       [&] {
         config.shiftDriftTicksPerSecond = 0;
         config.shiftJitter = false;
       }},
  };
  const std::map<std::string, ValuedOption> valued = {
      {"--out", {[&](const std::string& v) { return TakeOutPath(v, c.outPath); }, "needs a file name or -"}},
      {"--channels", {WholeNumber("--channels", config.channels)}},
      {"--rate", {WholeNumber("--rate", config.sampleRate)}},
      {"--gain", {WholeNumber("--gain", config.gain)}},
      {"--baud", {WholeNumber("--baud", config.baud)}},
      {"--leap", {WholeNumber("--leap", config.leapSeconds)}},
      {"--gps-after", {WholeNumber("--gps-after", config.gpsAfterSeconds)}},
      {"--temperature-every", {WholeNumber("--temperature-every", config.temperatureEvery)}},
      {"--device-number", {[&](const std::string& v) {
         // Any text is taken here; CheckConfig later requires 3 to 5 digits.
         config.deviceNumber = v;
         return std::string();
       }}},
      {"--seconds", {[&](const std::string& v) { return TakeSeconds(v, config.seconds); }}},
      {"--seed", {[&](const std::string& v) { return TakeSeed(v, config.seed); }}},
      {"--start", {[&](const std::string& v) { return TakeStart(v, config.startGpsSeconds, startGiven); }}},
      {"--signal", {[&](const std::string& v) { return ParseSignal(v, config); }}},
      {"--faults", {[&](const std::string& v) { return ParseFaults(v, config); }}},
  };

  // A valued option consumes the next argument whatever it looks like, so "--out -" takes "-" as
  // the path.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (auto f = flags.find(a); f != flags.end()) {
      f->second();
      continue;
    }
    const auto v = valued.find(a);
    if (v == valued.end()) return "unknown option " + a;
    // The option's own message names what is missing, e.g. "--out needs a file name or -".
    if (i + 1 >= args.size()) return a + " " + v->second.missing;
    if (std::string error = v->second.take(args[++i]); !error.empty()) return error;
  }
  // With --help no other rule applies, so help works on an otherwise incomplete command line.
  if (c.help) return {};
  // Refused when both or neither are given. With --pty alone, toPty is true and outPath is empty,
  // so the two sides differ and parsing goes on.
  if (c.toPty == !c.outPath.empty()) return "give exactly one of --pty and --out";
  if (c.toPty && c.realtime) return "--realtime goes with --out (--pty is always paced)";
  // This runs after the loop, so --leap affects the default start wherever it appears on the
  // command line.
  if (!startGiven) config.startGpsSeconds = GpsSecondsNow(config.leapSeconds);
  // The range and byte-rate rules come last, after every option has been stored.
  return CheckConfig(config);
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
