/*
 * Builds the XML answers to INFO requests and packs them into SeedLink INFO packets, each holding
 * a 512-byte miniSEED record whose data section carries ASCII text. BuildSeedLinkInfoXml chooses
 * its content from the level, reading stations and streams from a RecordRing and client details
 * from SeedLinkConnection values. PackSeedLinkInfo then cuts the XML into 448-byte pieces, one
 * record each, and stamps the record times from ToCivil of the given time. SeedLinkInfoTime
 * formats the times inside the XML with the same conversion.
 */
#include "SeedLinkInfo.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace velmont {

namespace {

// Fixed header of a miniSEED 2 record (big-endian), as the INFO records use it:
//   offset  size  field
//   0       6     sequence number (ASCII digits)
//   6       1     data quality 'D'
//   7       1     reserved ' '
//   8       5     station        13  2  location   15  3  channel   18  2  network
//   20      10    start time (BTIME: year u16, day of year u16, hour, minute, second, unused, 1/10000 s u16)
//   30      2     number of samples (here: text bytes)
//   32      2     sample rate factor (0)    34  2  multiplier (0)
//   36      3     activity, I/O, quality flags    39  1  number of blockettes (1)
//   40      4     time correction   44  2  offset of the data (64)   46  2  first blockette (48)
//   48      8     blockette 1000: type u16, next u16, encoding (0 = ASCII), word order (1), length (9 = 512)
constexpr std::size_t RecordLength = 512;
// 512 - 64 leaves 448 text bytes per record. The 8 extra packet bytes let totBytes count whole
// packets: 10 packets give 5200 bytes.
constexpr std::size_t DataOffset = 64;
constexpr std::size_t TextPerRecord = RecordLength - DataOffset;
constexpr std::size_t DataPacketLength = 8 + RecordLength;  // "SL", six hex digits, the record

// Big-endian, high byte first: 500 (0x01F4) is written as 01 F4. Bits above 16 are lost.
void Put16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

// Pads with spaces to width and cuts longer text. No terminator is written. text must end in a NUL
// because strlen measures it.
void PutText(std::uint8_t* p, const char* text, std::size_t width) {
  const std::size_t n = std::min(std::strlen(text), width);
  std::memset(p, ' ', width);
  std::memcpy(p, text, n);
}

struct Civil {
  std::int64_t year, month, day, dayOfYear, hour, minute, second, micro;
};

// Splits with floor semantics, so a negative time borrows from the next larger unit: -1 us becomes
// second -1 and 999999 us. The same is done for days and the seconds of the day.
Civil ToCivil(std::int64_t timeUs) {
  std::int64_t seconds = timeUs / 1000000;
  std::int64_t micro = timeUs % 1000000;
  if (micro < 0) {
    micro += 1000000;
    --seconds;
  }
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian).
  const std::int64_t z = days + 719468;
  // This is the inverse of DaysFromCivil in SeedLinkCommand.cpp. z counts days from 0000-03-01,
  // and era is floored for negative z.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // Months after December in the March-based year (January, February) belong to the following
  // civil year.
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  static constexpr std::array<int, 12> before{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // Adds the days before the month, plus one after February in a leap year: 2024-03-01 gives
  // 59+1+1 = 61.
  const std::int64_t dayOfYear = before[static_cast<std::size_t>(m - 1)] + d + (leap && m > 2 ? 1 : 0);
  return {y, m, d, dayOfYear, rest / 3600, rest / 60 % 60, rest % 60, micro};
}

// Escapes & < > and " for attribute values. Attributes here are double-quoted, so apostrophes are
// left as they are.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Keeps the low 24 bits as six upper-case hex digits: 0x1A gives "00001A". Eight bytes hold the
// six digits and the NUL.
std::string Hex6(std::uint64_t sequence) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(sequence & 0xFFFFFF));
  return text;
}

}  // namespace

// Formats as "YYYY/MM/DD hh:mm:ss.ffff" with ten-thousandths of a second. Microseconds are
// truncated, so 123456 us gives ".1234".
std::string SeedLinkInfoTime(std::int64_t timeUs) {
  const Civil c = ToCivil(timeUs);
  char text[40];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%04d", static_cast<int>(c.year),
                static_cast<int>(c.month), static_cast<int>(c.day), static_cast<int>(c.hour),
                static_cast<int>(c.minute), static_cast<int>(c.second), static_cast<int>(c.micro / 100));
  return text;
}

namespace {

// Begins with a space, so attributes can be joined straight after the element name.
std::string Attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + Escaped(value) + "\"";
}

// One <station> element per client and station it asked for, the <connection> inside.
std::string ConnectionsXml(const std::vector<SeedLinkConnection>& connections, const std::string& begin,
                           const std::string& end) {
  // Each client's <connection> text is built once and then repeated inside every station element
  // written for that client.
  std::string xml;
  for (const SeedLinkConnection& c : connections) {
    std::string connection =
        "<connection" + Attribute("host", c.host) + Attribute("port", std::to_string(c.port)) +
        Attribute("ctime", SeedLinkInfoTime(c.connectedUs)) + Attribute("begin_seq", begin) +
        Attribute("current_seq", Hex6(c.currentSequence)) + " sequence_gaps=\"0\"" +
        Attribute("txcount", std::to_string(c.packetsSent)) +
        Attribute("totBytes", std::to_string(c.packetsSent * DataPacketLength)) + " begin_seq_valid=\"yes\"" +
        Attribute("realtime", c.realtime ? "yes" : "no") +
        Attribute("end_of_data", c.endOfData ? "yes" : "no") + ">\n";
    // A window element is written only when either bound is set; an unset bound gives an empty
    // attribute.
    if (c.windowBeginUs || c.windowEndUs)
      connection += "<window" +
                    Attribute("begin_time", c.windowBeginUs ? SeedLinkInfoTime(*c.windowBeginUs) : "") +
                    Attribute("end_time", c.windowEndUs ? SeedLinkInfoTime(*c.windowEndUs) : "") + "/>\n";
    // A client that asked for no station still gets one element, from a single default-constructed
    // Station with no selectors.
    const std::vector<SeedLinkConnection::Station> none(1);
    for (const auto& s : c.stations.empty() ? none : c.stations) {
      xml += "<station" + Attribute("name", s.station) + Attribute("network", s.network) +
             Attribute("begin_seq", begin) + Attribute("end_seq", end) + " stream_check=\"enabled\">\n" +
             connection;
      for (const std::string& selector : s.selectors)
        xml += "<selector" + Attribute("pattern", selector) + "/>\n";
      xml += "</connection>\n</station>\n";
    }
  }
  return xml;
}

}  // namespace

// An unknown level gives an empty string. GAPS includes everything STREAMS writes. ID closes the
// seedlink element at once, and CAPABILITIES lists SeedLinkCapabilities.
std::string BuildSeedLinkInfoXml(const std::string& level, const SeedLinkIdentity& id, const RecordRing& ring,
                                 const std::vector<SeedLinkConnection>& connections) {
  const bool stations = level == "STATIONS";
  const bool gaps = level == "GAPS";
  const bool streams = level == "STREAMS" || gaps;
  const bool clients = level == "CONNECTIONS";
  if (level != "ID" && level != "CAPABILITIES" && !stations && !streams && !clients) return {};
  std::string xml = "<?xml version=\"1.0\"?>\n<seedlink software=\"" + Escaped(id.software) +
                    "\" organization=\"" + Escaped(id.organization) + "\" started=\"" +
                    SeedLinkInfoTime(id.startedUs) + "\"";
  if (level == "ID") return xml + "/>\n";
  xml += ">\n";
  if (level == "CAPABILITIES") {
    for (const char* cap : SeedLinkCapabilities) xml += std::string("<capability name=\"") + cap + "\"/>\n";
    return xml + "</seedlink>\n";
  }
  // Every station element gets the same begin_seq and end_seq: the ring's oldest and next
  // sequence.
  const std::string begin = Hex6(ring.OldestSequence());
  const std::string end = Hex6(ring.NextSequence());
  if (clients) return xml + ConnectionsXml(connections, begin, end) + "</seedlink>\n";
  // One element per station, its streams (and their gaps) inside when asked for.
  std::string open;  // "NET.STA" of the station element still open
  for (const auto& [key, s] : ring.Streams()) {
    const std::string station = s.network + "." + s.station;
    // A station element opens whenever NET.STA differs from the previous stream's. Streams of one
    // station share an element only when they come one after another.
    if (station != open) {
      if (!open.empty()) xml += "</station>\n";
      open = station;
      xml += "<station name=\"" + Escaped(s.station) + "\" network=\"" + Escaped(s.network) +
             "\" description=\"VORN data logger\" begin_seq=\"" + begin + "\" end_seq=\"" + end +
             "\" stream_check=\"enabled\">\n";
    }
    // At the STATIONS level only the station elements are written.
    if (!streams) continue;
    xml += "<stream location=\"" + Escaped(s.location) + "\" seedname=\"" + Escaped(s.channel) +
           "\" type=\"D\" begin_time=\"" + SeedLinkInfoTime(s.firstStartUs) + "\" end_time=\"" +
           SeedLinkInfoTime(s.lastEndUs) + "\" begin_recno=\"0\" end_recno=\"0\" gap_check=\"" +
           (gaps ? "enabled" : "disabled") + "\" gap_treshold=\"0\"";
    // The stream element closes itself unless gaps were asked for and the stream has some.
    if (!gaps || s.gaps.empty()) {
      xml += "/>\n";
      continue;
    }
    xml += ">\n";
    for (const RingGap& g : s.gaps)
      xml += "<gap begin_time=\"" + SeedLinkInfoTime(g.lastBeforeUs) + "\" end_time=\"" +
             SeedLinkInfoTime(g.firstAfterUs) + "\"/>\n";
    xml += "</stream>\n";
  }
  if (!open.empty()) xml += "</station>\n";
  return xml + "</seedlink>\n";
}

// Always writes at least one record, because the loop is a do-while, so even empty XML gives one
// record. Record numbers start at 1 on each call. Example: 1000 bytes give records of 448, 448 and
// 104 bytes. The first two are marked "SLINFO *" and only the last is "SLINFO  ".
std::string PackSeedLinkInfo(const std::string& xml, bool error, std::int64_t nowUs) {
  const Civil c = ToCivil(nowUs);
  std::string out;
  std::size_t offset = 0;
  int sequence = 1;
  do {
    const std::size_t n = std::min(TextPerRecord, xml.size() - offset);
    const bool last = offset + n >= xml.size();
    out += last ? "SLINFO  " : "SLINFO *";
    // The record starts zeroed, so the fields not set below (sample rate, flags, time correction)
    // and the space after short text stay zero.
    std::array<std::uint8_t, RecordLength> r{};
    char digits[8];
    // The modulo keeps the number within six decimal digits.
    std::snprintf(digits, sizeof digits, "%06d", sequence++ % 1000000);
    std::memcpy(r.data(), digits, 6);
    r[6] = 'D';
    r[7] = ' ';
    // Station INFO, empty location, channel ERR or INF, and network SL tell the client what kind
    // of answer the record carries.
    PutText(&r[8], "INFO", 5);
    PutText(&r[13], "", 2);
    PutText(&r[15], error ? "ERR" : "INF", 3);
    PutText(&r[18], "SL", 2);
    Put16(&r[20], static_cast<unsigned>(c.year));
    Put16(&r[22], static_cast<unsigned>(c.dayOfYear));
    r[24] = static_cast<std::uint8_t>(c.hour);
    r[25] = static_cast<std::uint8_t>(c.minute);
    r[26] = static_cast<std::uint8_t>(c.second);
    Put16(&r[28], static_cast<unsigned>(c.micro / 100));
    // The sample count field holds the number of text bytes in this record.
    Put16(&r[30], static_cast<unsigned>(n));
    r[39] = 1;
    Put16(&r[44], DataOffset);
    Put16(&r[46], 48);
    Put16(&r[48], 1000);
    r[52] = 0;  // ASCII
    r[53] = 1;  // big-endian
    r[54] = 9;  // 2^9 = 512 bytes
    std::memcpy(&r[DataOffset], xml.data() + offset, n);
    out.append(reinterpret_cast<const char*>(r.data()), r.size());
    offset += n;
  } while (offset < xml.size());
  return out;
}

}  // namespace velmont
