/*
 * Turns the headless command line into a HeadlessOptions record, or into an error text that names
 * the first argument refused, and holds the usage text shown for --help. Each argument is tried in
 * turn against the fixed switches, the miniSEED export options, the plain flags and then the
 * options that take a value, whose handlers convert and range-check it. Export options are only
 * queued as key/value pairs, to be checked later together with station.txt. After the loop come
 * the rules that join options together: a port is required, extra ports need --mseed, and export
 * keys need somewhere to go.
 */
#include "HeadlessOptions.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>

#include "Constants.h"

#include "SystemClock.h"
#include "TextToInt.h"

namespace velmont {

// The parenthesised defaults must match the initial values in HeadlessOptions (460800, 3, 100, 16,
// 8, ".", 990x542), because the text only repeats them.
const char* const HeadlessUsage =
    "usage: velmont --headless --port P [settings]\n"
    "  P: a serial device, or a regular file, a FIFO or - (standard input) to replay\n"
    "  --baud N            bit rate (460800)\n"
    "  --channels N        channel count, 1 to 6 (3)\n"
    "  --rate N            sample rate, 1 to 4000 (100)\n"
    "  --gain N            gain (16)\n"
    "  --save-stream       record the stream (streamdat.bin, renamed at the end)\n"
    "  --save-errors       write error.csv\n"
    "  --save-shift        write shift.csv\n"
    "  --ext-header        read the header from config.txt\n"
    "  --high-pass         high-pass filter (no offset reset)\n"
    "  --no-reset-offset   keep the first screen's offsets\n"
    "  --auto-scale        a scale per channel\n"
    "  --screen-seconds N  seconds per screen (8)\n"
    "  --dir DIR           where the files are written and config.txt is read (.)\n"
    "  --start-time \"YYYY-MM-DD hh:mm:ss[.mmm]\"  the PC clock reading taken at START\n"
    "  --events            one JSON line per control write on standard output\n"
    "  --plot FILE.png     write the plot image at the end\n"
    "  --plot-size WxH     plot area in pixels (990x542)\n"
    "  --mseed DIR         write the samples as miniSEED into the SDS archive DIR; several --port\n"
    "                      recordings are converted one after the other\n"
    "  --net NN --sta SSSSS --loc LL   SEED codes (XX, the device number, 00)\n"
    "  --sensor short|broadband        band codes of the channels (short)\n"
    "  --seed-codes 1=00.HHZ,...       name channels one by one\n"
    "  --no-shift-correction           GPS second without the device's time shift\n"
    "  --gps-second-offset N           move every GPS second by N seconds (0)\n"
    "  --mseed-latency S               oldest sample a record waits for, in seconds (5)\n"
    "  --seedlink [ADDR:]PORT          serve the records over SeedLink (on 127.0.0.1 unless ADDR)\n"
    "  --seedlink-allow CIDR,...       client networks besides loopback\n"
    "  --seedlink-ring MB              recent records kept for reconnecting clients (64)\n"
    "  --datalink HOST:PORT            push every record to a ringserver over DataLink\n"
    "  the same keys in DIR/station.txt (NET=XX, * comments) apply unless given here\n";

namespace {

// The setting boxes' own conversion, then the range the rest of the monitor can work with.
bool TakeInteger(const std::string& text, int low, int high, int& value) {
  // StrictTextToInt gives no value for text it refuses, and the range check is inclusive: with
  // 1..4000, "4000" is taken and "4001" is refused.
  const std::optional<std::int32_t> v = StrictTextToInt(text);
  if (!v || *v < low || *v > high) return false;
  // The target is written only on success, so a refused value leaves the previous value or the
  // default in place.
  value = *v;
  return true;
}

// The text is split at the first 'x': "990x542" gives width 990 and height 542, and "990" without
// an 'x' is refused. The width may be stored before the height fails, but the whole parse then
// returns an error anyway.
bool TakeSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  // Large enough for the frame and one band per channel, small enough for any screen.
  return TakeInteger(text.substr(0, x), 64, 16384, width) &&
         TakeInteger(text.substr(x + 1), 64, 16384, height);
}

// A setting box: keeps the text as typed and its value.
std::function<bool(const std::string&)> Setting(std::string& text, int& value, int low, int high) {
  // The lambda holds references to the fields of the caller's options, so it must not outlive
  // them. The typed text is kept even when its value is refused.
  return [&text, &value, low, high](const std::string& v) {
    text = v;
    return TakeInteger(v, low, high, value);
  };
}

}  // namespace

// Stops at the first bad argument and returns no options with a message; on success the error text
// is empty.
ParsedHeadless ParseHeadlessOptions(const std::vector<std::string>& args) {
  HeadlessOptions o;
  // Tells the first --port, which fills port, apart from later ones, which are queued.
  bool havePort = false;

  // Each flag points at a field of o and only ever sets it to true.
  const std::map<std::string, bool*> flags = {
      {"--save-stream", &o.saveStream}, {"--save-errors", &o.saveErrors}, {"--save-shift", &o.saveShift},
      {"--ext-header", &o.extHeader},   {"--high-pass", &o.highPass},     {"--auto-scale", &o.autoScale},
      {"--events", &o.events}};
  // Options with a value: each returns false when the value is refused.
  const std::map<std::string, std::function<bool(const std::string&)>> valued = {
      {"--port",
       [&](const std::string& v) {
         // An empty port is refused. With "--port a --port b --port c", port is "a" and morePorts
         // holds "b" then "c".
         if (v.empty()) return false;
         if (havePort) {
           o.morePorts.push_back(v);
         } else {
           o.port = v;
         }
         havePort = true;
         return true;
       }},
      {"--mseed",
       [&](const std::string& v) {
         o.mseedDir = v;
         return !v.empty();
       }},
      {"--baud", Setting(o.baudText, o.baud, 1, INT32_MAX)},
      {"--channels", Setting(o.channelsText, o.channels, 1, MaxChannels)},
      {"--rate", Setting(o.rateText, o.rate, 1, 4000)},
      {"--gain", Setting(o.gainText, o.gain, INT32_MIN, INT32_MAX)},
      {"--screen-seconds", [&](const std::string& v) { return TakeInteger(v, 1, 76800, o.screenSeconds); }},
      {"--dir",
       [&](const std::string& v) {
         // The directory is stored before the check, but an empty one fails the whole parse.
         o.dir = v;
         return !v.empty();
       }},
      {"--start-time",
       [&](const std::string& v) {
         // ParseClockReading leaves startTime empty on unreadable text, and the empty result is
         // the refusal.
         o.startTime = ParseClockReading(v);
         return o.startTime.has_value();
       }},
      {"--plot",
       [&](const std::string& v) {
         o.plotFile = v;
         return !v.empty();
       }},
      {"--plot-size", [&](const std::string& v) { return TakeSize(v, o.plotWidth, o.plotHeight); }},
  };

  // The export's keys are checked where station.txt's are, once the whole line is read.
  const std::map<std::string, std::string> exportOptions = {{"--net", "NET"},
                                                            {"--sta", "STA"},
                                                            {"--loc", "LOC"},
                                                            {"--sensor", "SENSOR"},
                                                            {"--seed-codes", "SEED-CODES"},
                                                            {"--gps-second-offset", "GPS-SECOND-OFFSET"},
                                                            {"--mseed-latency", "MSEED-LATENCY"},
                                                            {"--seedlink", "SEEDLINK"},
                                                            {"--seedlink-allow", "SEEDLINK-ALLOW"},
                                                            {"--seedlink-ring", "SEEDLINK-RING"},
                                                            {"--datalink", "DATALINK"}};

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // main chose headless mode because of this switch, so it may stand anywhere and is simply
    // skipped.
    if (a == "--headless") continue;
    if (a == "--no-shift-correction") {
      // Takes no value and is queued as if given as NO-SHIFT-CORRECTION=1.
      o.exportKeys.emplace_back("NO-SHIFT-CORRECTION", "1");
      continue;
    }
    if (auto e = exportOptions.find(a); e != exportOptions.end()) {
      // The next argument is taken as the value whatever it looks like, so "--net --sta" stores
      // NET as "--sta".
      if (i + 1 >= args.size()) return {std::nullopt, a + " needs a value"};
      // Keys keep command-line order and repeats are appended, not replaced.
      o.exportKeys.emplace_back(e->second, args[++i]);
      continue;
    }
    if (a == "--no-reset-offset") {
      // The only option that clears a setting, which is true by default.
      o.resetOffset = false;
      continue;
    }
    if (auto f = flags.find(a); f != flags.end()) {
      *f->second = true;
      continue;
    }
    auto v = valued.find(a);
    if (v == valued.end()) return {std::nullopt, "unknown argument: " + a};
    if (i + 1 >= args.size()) return {std::nullopt, a + " needs a value"};
    // As with export options, the value is consumed unchecked, so "--port --baud" gives port
    // "--baud".
    const std::string& value = args[++i];
    if (!v->second(value)) return {std::nullopt, "invalid value for " + a + ": " + value};
  }
  if (!havePort) return {std::nullopt, "--port is required"};
  // Extra recordings are only converted, never acquired, so they need a miniSEED archive.
  if (!o.morePorts.empty() && o.mseedDir.empty())
    return {std::nullopt, "several --port recordings are converted only with --mseed"};
  // SeedLink or DataLink alone is already an output for the export keys.
  const bool live = std::any_of(o.exportKeys.begin(), o.exportKeys.end(), [](const auto& key) {
    return key.first == "SEEDLINK" || key.first == "DATALINK";
  });
  // "--net XX" on its own is refused, while "--net XX --seedlink 18000" is accepted.
  if (!o.exportKeys.empty() && o.mseedDir.empty() && !live)
    return {std::nullopt, "the miniSEED options need --mseed DIR, --seedlink or --datalink"};
  return {o, {}};
}

}  // namespace velmont
