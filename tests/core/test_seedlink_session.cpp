// One SeedLink client's conversation with the monitor, bytes in and bytes out, without sockets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SeedLinkSession.h"
#include "SeedLinkTestRecords.h"

namespace velmont {
namespace {

using test::FakeRecords;

// Pump's byte budget. 1 MiB is about 2000 packets of 520 bytes, more than any test here queues.
constexpr std::size_t Budget = 1 << 20;

// The output cut into its pieces: "OK", "ERROR", "END", "SL00001A:VORN.SHZ" for a data packet (the
// fill byte names the record), "INFO:INF" / "INFO:ERR" for an INFO record, text lines as they are.
std::vector<std::string> Pieces(const std::string& out) {
  // Each piece is recognised by its first bytes: "SLINFO" for an INFO packet, "SL" plus at least
  // 520 bytes for a data packet, "END" only as the last three bytes, and anything else as a text
  // line.
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (at < out.size()) {
    if (out.compare(at, 6, "SLINFO") == 0) {
      // An INFO packet is an 8-byte header plus a 512-byte record. Record bytes 15 to 17 give
      // "INF" or "ERR", and a '*' in header byte 7 marks a packet with more to follow.
      pieces.push_back(std::string("INFO:") + out.substr(at + 8 + 15, 3) + (out[at + 7] == '*' ? "*" : ""));
      at += 8 + 512;
    } else if (out.compare(at, 2, "SL") == 0 && out.size() - at >= 520) {
      // The 8-byte header (e.g. "SL00001A") is followed by the record's first byte, the fill,
      // printed as a number, giving for example "SL000003:3".
      pieces.push_back(out.substr(at, 8) + ":" + std::to_string(static_cast<unsigned char>(out[at + 8])));
      at += 520;
    } else if (out.compare(at, 3, "END") == 0 && out.size() - at == 3) {
      pieces.emplace_back("END");
      at += 3;
    } else {
      const std::size_t eol = out.find("\r\n", at);
      pieces.push_back(out.substr(at, eol - at));
      // Text that has no CRLF takes the rest of the output.
      at = eol == std::string::npos ? out.size() : eol + 2;
    }
  }
  return pieces;
}

struct Fixture {
  // Per the wrap test further down, the second argument is the sequence number of the first record
  // appended, so here records are numbered from 1.
  RecordRing ring{1 << 20, 1};
  SeedLinkIdentity id;
  FakeRecords make;
  SeedLinkSession session{ring, id};

  // Feeds the text, pumps with the full budget, and returns everything output since the last take,
  // cut into pieces.
  std::vector<std::string> Say(const std::string& text) {
    session.Receive(text, 0);
    session.Pump(Budget);
    return Pieces(session.TakeOutput());
  }
  void Add(const std::string& sta, const std::string& cha, std::int64_t startS, std::uint8_t fill) {
    ring.Append(make.Make(sta, cha, startS, fill));
  }
};

using Pieces_ = std::vector<std::string>;

TEST(SeedLinkSession, HelloThenUniStationDataStreamsFromTheNextRecordWithoutReply) {
  Fixture f;
  f.Add("VORN", "SHZ", 0, 1);
  // A session says nothing before it receives a command.
  EXPECT_EQ(f.session.TakeOutput(), "");
  // HELLO is answered inside Receive, without a Pump.
  f.session.Receive("HELLO\r\n", 0);
  EXPECT_EQ(f.session.TakeOutput(),
            "SeedLink v3.1 (velmont) :: SLPROTO:3.1 NSWILDCARD\r\nvelmont VORN monitor\r\n");
  // SELECT gets "OK". DATA sent without STATION (uni-station mode) gets no reply at all.
  EXPECT_EQ(f.Say("SELECT SHZ\r\nDATA\r\n"), (Pieces_{"OK"})) << "DATA in uni-station mode has no reply";
  EXPECT_EQ(f.session.CurrentPhase(), SeedLinkSession::Phase::Streaming);
  f.Add("VORN", "SHN", 10, 2);
  f.Add("VORN", "SHZ", 10, 3);
  // Record 1 was already in the ring when DATA arrived, so it is not sent. Record 2 is SHN and is
  // filtered out by SELECT SHZ, which leaves only record 3.
  EXPECT_EQ(f.Say(""), (Pieces_{"SL000003:3"}));
}

TEST(SeedLinkSession, MultiStationRepliesAndResumesFromASequenceNumber) {
  Fixture f;
  // With i from 1 to 6: odd i is VORN and even i is OTHER, and i divisible by 3 is SHN. The VORN
  // records are 1 (SHZ), 3 (SHN) and 5 (SHZ). DATA 2 starts at sequence 2, and "!SHN" drops record
  // 3, so only record 5 is sent. The commands also mix LF, CR and CRLF terminators.
  for (std::uint8_t i = 1; i <= 6; ++i) f.Add(i % 2 ? "VORN" : "OTHER", i % 3 ? "SHZ" : "SHN", i * 10, i);
  // Negation keeps SHN away; the other station is not asked for.
  EXPECT_EQ(f.Say("STATION VORN XX\nSELECT !SHN\rDATA 2\r\nEND\r\n"),
            (Pieces_{"OK", "OK", "OK", "SL000005:5"}));
  EXPECT_EQ(f.Say("DATA\r\n"), (Pieces_{})) << "commands other than INFO and BYE are ignored while streaming";
}

TEST(SeedLinkSession, AnErrorForEachBadCommandAndTheHandshakeGoesOn) {
  Fixture f;
  // Replies, in order: an unknown verb, a selector without a channel, END before any STATION,
  // STATION without a network (accepted), month 13, and a C-style hex sequence (accepted).
  EXPECT_EQ(f.Say("BOGUS\r\nSELECT XX\r\nEND\r\nSTATION VORN\r\nTIME 2024,13,1\r\nDATA 0x1\r\n"),
            (Pieces_{"ERROR", "ERROR", "ERROR", "OK", "ERROR", "OK"}))
      << "END without a station is refused in uni-station mode";
}

TEST(SeedLinkSession, TimeWindowEndsWithEndOnceEveryChannelPassedIt) {
  Fixture f;
  f.Add("VORN", "SHZ", 0, 1);
  f.Add("VORN", "SHN", 0, 2);
  f.Add("VORN", "SHZ", 10, 3);
  f.Add("VORN", "SHZ", 20, 4);  // past the end, but SHN may still bring a record of the window
  // TIME from 00:00:05 to 00:00:15.
  EXPECT_EQ(f.Say("TIME 2024,3,1,0,0,5 2024,3,1,0,0,15\n"),
            (Pieces_{"SL000001:1", "SL000002:2", "SL000003:3"}));
  EXPECT_EQ(f.session.CurrentPhase(), SeedLinkSession::Phase::Streaming);
  f.Add("VORN", "SHN", 10, 5);
  f.Add("VORN", "SHN", 20, 6);
  // The SHN record at 20 s shows that SHN has also passed 15 s, so END follows record 5. The empty
  // close reason marks a normal end rather than an error.
  EXPECT_EQ(f.Say(""), (Pieces_{"SL000005:5", "END"}));
  EXPECT_EQ(f.session.CurrentPhase(), SeedLinkSession::Phase::Closing);
  EXPECT_EQ(f.session.CloseReason(), "");
}

TEST(SeedLinkSession, FetchSendsWhatTheRingHoldsThenEnd) {
  Fixture f;
  f.Add("VORN", "SHZ", 0, 1);
  f.Add("VORN", "SHZ", 10, 2);
  // FETCH sends what the ring already holds and then END, without waiting for more data.
  EXPECT_EQ(f.Say("FETCH\n"), (Pieces_{"SL000001:1", "SL000002:2", "END"}));
  Fixture g;
  g.Add("VORN", "SHZ", 0, 1);
  g.Add("VORN", "SHZ", 10, 2);
  // In multi-station mode, FETCH with a sequence number is answered "OK", and sending starts at
  // record 2 once END arrives.
  EXPECT_EQ(g.Say("STATION VORN\nFETCH 000002\nEND\n"), (Pieces_{"OK", "OK", "SL000002:2", "END"}));
}

TEST(SeedLinkSession, InfoIsAnsweredWhileStreamingAndUnknownLevelsAsErr) {
  Fixture f;
  // Streaming starts with an empty ring, so the first record added gets sequence 1.
  f.Say("DATA\n");
  f.Add("VORN", "SHZ", 0, 7);
  f.session.Pump(Budget);
  f.session.Receive("INFO ID\r\n", 0);
  f.Add("VORN", "SHZ", 10, 8);
  f.session.Pump(Budget);
  // The INFO reply goes out in arrival order, between the data packets that came before and after
  // it.
  EXPECT_EQ(Pieces(f.session.TakeOutput()), (Pieces_{"SL000001:7", "INFO:INF", "SL000002:8"}));
  EXPECT_EQ(f.Say("INFO FORMATS\n"), (Pieces_{"INFO:ERR"}));
  // With no connection list set on this session, CONNECTIONS is answered like an unknown level.
  EXPECT_EQ(f.Say("INFO CONNECTIONS\n"), (Pieces_{"INFO:ERR"})) << "a client not trusted with the list";
}

// The XML text of the INFO records in an output.
std::string InfoXml(const std::string& out) {
  std::string xml;
  // Each 520-byte packet carries an 8-byte header and then the record. The XML length is a
  // big-endian 16-bit value in record bytes 30 and 31, and the XML starts at record byte 64.
  for (std::size_t at = 0; at + 520 <= out.size(); at += 520) {
    const auto* r = reinterpret_cast<const unsigned char*>(out.data() + at + 8);
    xml.append(out, at + 8 + 64, static_cast<std::size_t>(r[30] << 8 | r[31]));
  }
  return xml;
}

// The fill byte is also the record's sample count (257 x fill): records 10 s apart follow each
// other; 30 s apart leave 20 s of samples missing.
TEST(SeedLinkSession, InfoGapsListsTheSamplesMissingBetweenRecordsOfAStream) {
  Fixture f;
  f.Add("VORN", "SHZ", 0, 1);
  f.Add("VORN", "SHZ", 10, 1);
  f.Add("VORN", "SHN", 0, 1);
  f.Add("VORN", "SHZ", 40, 1);
  f.Add("VORN", "SHN", 10, 1);
  // INFO is answered inside Receive, so no Pump is needed before taking the output.
  f.session.Receive("INFO GAPS\n", 0);
  const std::string xml = InfoXml(f.session.TakeOutput());
  // SHN's records at 0 s and 10 s join without a break, so its stream element closes with no gap
  // children. The record at 10 s ends at 19.99 s, one sample before 20 s.
  EXPECT_NE(
      xml.find(
          "seedname=\"SHN\" type=\"D\" begin_time=\"2024/03/01 00:00:00.0000\" end_time=\"2024/03/01 "
          "00:00:19.9900\" begin_recno=\"0\" end_recno=\"0\" gap_check=\"enabled\" gap_treshold=\"0\"/>"),
      std::string::npos)
      << xml;
  // SHZ jumps from the record at 10 s to the one at 40 s. The gap runs from the last sample at
  // 19.99 s to 40.00 s, and the stream ends with the 40 s record at 49.99 s.
  EXPECT_NE(
      xml.find(
          "seedname=\"SHZ\" type=\"D\" begin_time=\"2024/03/01 00:00:00.0000\" end_time=\"2024/03/01 "
          "00:00:49.9900\" begin_recno=\"0\" end_recno=\"0\" gap_check=\"enabled\" gap_treshold=\"0\">\n"
          "<gap begin_time=\"2024/03/01 00:00:19.9900\" end_time=\"2024/03/01 00:00:40.0000\"/>\n</stream>"),
      std::string::npos)
      << xml;
}

TEST(SeedLinkSession, InfoConnectionsListsTheClientsWithTheirRequests) {
  Fixture f;
  // A second session on the same ring. Its whole request is processed inside Receive, and the END
  // finishes the handshake.
  SeedLinkSession other(f.ring, f.id);
  other.Receive("STATION VORN XX\nSELECT ??Z\nTIME 2024,3,1,0,0,0 2024,3,1,1,0,0\nEND\n", 0);
  // The callback supplies the list when CONNECTIONS is asked. The other session's host and port
  // are filled in here.
  f.session.SetConnectionList([&] {
    SeedLinkConnection c = other.Describe();
    c.host = "127.0.0.1";
    c.port = 40000;
    return std::vector<SeedLinkConnection>{c, f.session.Describe()};
  });
  f.session.Receive("INFO CONNECTIONS\n", 0);
  const std::string xml = InfoXml(f.session.TakeOutput());
  EXPECT_NE(xml.find("<station name=\"VORN\" network=\"XX\" begin_seq=\"000001\" end_seq=\"000001\" "
                     "stream_check=\"enabled\">\n<connection host=\"127.0.0.1\" port=\"40000\""),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("realtime=\"yes\" end_of_data=\"no\">\n<window begin_time=\"2024/03/01 00:00:00.0000\" "
                     "end_time=\"2024/03/01 01:00:00.0000\"/>\n<selector pattern=\"??Z\"/>\n</connection>"),
            std::string::npos)
      << xml;
  // The asking session never sent STATION, so its names are empty.
  EXPECT_NE(xml.find("<station name=\"\" network=\"\""), std::string::npos)
      << "the asking client, no request yet";
}

TEST(SeedLinkSession, InfoStreamsListsEveryStreamAcrossRecords) {
  Fixture f;
  // Thirty stations make the XML longer than one record. Every record but the last carries '*',
  // and the last has none.
  for (std::uint8_t i = 0; i < 30; ++i) f.Add("ST" + std::to_string(i), "SHZ", 0, i);
  const auto pieces = f.Say("INFO STREAMS\n");
  ASSERT_GT(pieces.size(), 1u) << "the XML needs more than one record";
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i], "INFO:INF*");
  EXPECT_EQ(pieces.back(), "INFO:INF");
}

TEST(SeedLinkSession, AClientWhoseDataLeftTheRingIsLagging) {
  // The ring has room for three 512-byte records plus their RingRecord overhead, so older records
  // drop out as new ones are appended.
  RecordRing ring(3 * (512 + sizeof(RingRecord)), 1);
  SeedLinkIdentity id;
  FakeRecords make;
  SeedLinkSession session(ring, id);
  ring.Append(make.Make("VORN", "SHZ", 0, 1));
  session.Receive("DATA 1\n", 0);
  // A 600-byte budget lets exactly one 520-byte packet through.
  session.Pump(600);  // one packet fits
  EXPECT_EQ(Pieces(session.TakeOutput()), (Pieces_{"SL000001:1"}));
  // Six more records push record 2 out of the ring before it can be sent. The session then marks
  // itself lagging and starts closing.
  for (std::uint8_t i = 2; i < 8; ++i) ring.Append(make.Make("VORN", "SHZ", i * 10, i));
  session.Pump(600);
  EXPECT_TRUE(session.Lagging());
  EXPECT_EQ(session.CurrentPhase(), SeedLinkSession::Phase::Closing);
}

TEST(SeedLinkSession, SequenceNumbersWrapAtSixHexDigits) {
  // Numbering starts at 0xFFFFFE, so the four records (fill 0 to 3) get FFFFFE, FFFFFF, 000000 and
  // 000001. DATA 000000 therefore resumes at the record with fill 2.
  RecordRing ring(1 << 20, 0xFFFFFE);
  SeedLinkIdentity id;
  FakeRecords make;
  for (std::uint8_t i = 0; i < 4; ++i) ring.Append(make.Make("VORN", "SHZ", i * 10, i));
  SeedLinkSession session(ring, id);
  session.Receive("DATA 000000\n", 0);
  session.Pump(Budget);
  EXPECT_EQ(Pieces(session.TakeOutput()), (Pieces_{"SL000000:2", "SL000001:3"}));
}

TEST(SeedLinkSession, ALineLongerThan255BytesClosesTheConnection) {
  Fixture f;
  // No terminator ever arrives. The session closes as soon as more than 255 bytes are pending,
  // without waiting for a newline.
  f.session.Receive(std::string(300, 'A'), 0);
  EXPECT_EQ(f.session.CurrentPhase(), SeedLinkSession::Phase::Closing);
  EXPECT_EQ(f.session.CloseReason(), "command line longer than 255 bytes");
  Fixture g;
  // BYE gets no reply, and the HELLO after it is not answered either.
  EXPECT_EQ(g.Say("BYE\r\nHELLO\r\n"), (Pieces_{})) << "nothing after BYE";
}

}  // namespace
}  // namespace velmont
