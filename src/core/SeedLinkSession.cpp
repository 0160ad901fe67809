/*
 * Runs one client from handshake through streaming to closing. Receive cuts the bytes into command
 * lines and passes each parsed command to Handle, which builds one Request per STATION in
 * multi-station mode, or copies the single uni_ request into requests_ when uni-station DATA,
 * FETCH or TIME arrives. StartStreaming puts cursor_ at the lowest start sequence. Pump then walks
 * the ring from cursor_ and sends each record that any request wants, until the budget is reached
 * or the requests are finished. Replies and packets collect in output_ until TakeOutput swaps them
 * out.
 */
#include "SeedLinkSession.h"

#include <algorithm>
#include <cstdio>

namespace velmont {

namespace {

// A matching negated selector rejects the record at once. With no positive selector, any record
// not rejected passes: empty selectors accept everything. Otherwise at least one positive selector
// must match.
bool SelectorsAccept(const std::vector<std::string>& selectors, const RingRecord& r) {
  bool anyPositive = false;
  bool accepted = false;
  for (const std::string& s : selectors) {
    const bool negated = !s.empty() && s[0] == '!';
    if (negated) {
      if (SeedLinkSelectorMatches(s, r.location, r.channel)) return false;
    } else {
      anyPositive = true;
      accepted = accepted || SeedLinkSelectorMatches(s, r.location, r.channel);
    }
  }
  return !anyPositive || accepted;
}

}  // namespace

SeedLinkSession::SeedLinkSession(const RecordRing& ring, const SeedLinkIdentity& identity)
    : ring_(ring), identity_(identity) {}

void SeedLinkSession::Receive(std::string_view bytes, std::int64_t nowUs) {
  std::string line;
  // Once the session is closing, the remaining bytes (for example those after BYE) are dropped.
  while (!bytes.empty() && phase_ != Phase::Closing) {
    std::size_t used = 0;
    // used counts the bytes consumed even on NeedMore, so a partial line stays with the splitter
    // and is not fed again.
    const auto result = splitter_.Next(bytes, used, line);
    bytes.remove_prefix(used);
    if (result == SeedLinkLineSplitter::Result::TooLong) {
      Close("command line longer than 255 bytes");
      return;
    }
    if (result == SeedLinkLineSplitter::Result::NeedMore) return;
    Handle(ParseSeedLinkCommand(line), nowUs);
  }
}

void SeedLinkSession::Reply(bool ok) {
  // After BATCH, OK and ERROR replies are suppressed. BATCH's own OK is written directly before
  // batch_ is set.
  if (!batch_) output_ += ok ? "OK\r\n" : "ERROR\r\n";
}

void SeedLinkSession::Close(std::string reason) {
  phase_ = Phase::Closing;
  closeReason_ = std::move(reason);
}

void SeedLinkSession::Handle(const SeedLinkCommand& cmd, std::int64_t nowUs) {
  if (cmd.verb == SeedLinkVerb::Bye) {
    Close({});
    return;
  }
  if (cmd.verb == SeedLinkVerb::Info) {
    // INFO is answered in every phase. CONNECTIONS without a connection list gives empty XML, and
    // any empty XML is answered with the ID XML packed as an error (channel ERR).
    const bool connections = cmd.infoLevel == "CONNECTIONS";
    const std::string xml =
        connections && !connections_
            ? std::string()
            : BuildSeedLinkInfoXml(cmd.infoLevel, identity_, ring_,
                                   connections ? connections_() : std::vector<SeedLinkConnection>{});
    output_ += PackSeedLinkInfo(xml.empty() ? BuildSeedLinkInfoXml("ID", identity_, ring_) : xml, xml.empty(),
                                nowUs);
    return;
  }
  // While streaming or closing, every command except BYE and INFO is ignored without a reply.
  if (phase_ != Phase::Handshake) return;  // streaming: the rest is not for now
  switch (cmd.verb) {
    case SeedLinkVerb::Hello: {
      // The greeting uses this fixed software text, not identity_.software.
      output_ += "SeedLink v3.1 (velmont) ::";
      for (const char* cap : SeedLinkCapabilities) output_ += std::string(" ") + cap;
      output_ += "\r\n" + identity_.organization + "\r\n";
      return;
    }
    case SeedLinkVerb::Capabilities:
      Reply(true);
      return;
    case SeedLinkVerb::Batch:
      output_ += "OK\r\n";
      batch_ = true;
      return;
    case SeedLinkVerb::Station: {
      multiStation_ = true;
      Request r;
      r.station = cmd.station;
      r.network = cmd.network.empty() ? "*" : cmd.network;
      requests_.push_back(std::move(r));
      Reply(true);
      return;
    }
    case SeedLinkVerb::Select: {
      // A SELECT before any STATION goes to uni_. An empty selector clears the list instead of
      // adding to it.
      Request& r = multiStation_ ? requests_.back() : uni_;
      if (cmd.selector.empty())
        r.selectors.clear();
      else
        r.selectors.push_back(cmd.selector);
      Reply(true);
      return;
    }
    case SeedLinkVerb::Data:
    case SeedLinkVerb::Fetch:
    case SeedLinkVerb::Time:
      // In uni-station mode, uni_ is copied into requests_ and streaming starts without a reply.
      if (multiStation_) {
        TakeAction(requests_.back(), cmd);
        Reply(true);
      } else {
        TakeAction(uni_, cmd);
        requests_.assign(1, uni_);
        StartStreaming();
      }
      return;
    case SeedLinkVerb::End:
    case SeedLinkVerb::EndFetch:
      // END without any STATION is refused with ERROR.
      if (!multiStation_) {
        Reply(false);
        return;
      }
      for (Request& r : requests_) {
        // A station given no action of its own defaults to DATA, or to FETCH under ENDFETCH.
        // ENDFETCH also makes every station fetch.
        if (!r.actionGiven) {
          SeedLinkCommand data;
          data.verb = cmd.verb == SeedLinkVerb::EndFetch ? SeedLinkVerb::Fetch : SeedLinkVerb::Data;
          TakeAction(r, data);
        }
        if (cmd.verb == SeedLinkVerb::EndFetch) r.fetch = true;
      }
      StartStreaming();
      return;
    default:
      Reply(false);
  }
}

void SeedLinkSession::TakeAction(Request& r, const SeedLinkCommand& cmd) {
  r.actionGiven = true;
  r.fetch = cmd.verb == SeedLinkVerb::Fetch;
  r.beginUs = cmd.beginUs;
  r.endUs = cmd.endUs;
  // With a sequence number still held, streaming starts at that record and the time is dropped.
  // Otherwise the time decides, or the oldest record if no time was given.
  if (cmd.sequence) {
    const std::uint64_t wanted = ring_.Widen(*cmd.sequence);
    // A number the ring no longer holds: from the time given with it, else from the oldest held.
    if (wanted < ring_.OldestSequence())
      r.startSequence = cmd.beginUs ? ring_.FirstEndingAtOrAfter(*cmd.beginUs) : ring_.OldestSequence();
    else
      r.startSequence = wanted;
    if (wanted >= ring_.OldestSequence()) r.beginUs.reset();  // the sequence number decides
  } else if (cmd.beginUs) {
    r.startSequence = ring_.FirstEndingAtOrAfter(*cmd.beginUs);
  } else {
    // DATA: from the next record on; FETCH (dial-up): everything the ring holds.
    r.startSequence = r.fetch ? ring_.OldestSequence() : ring_.NextSequence();
  }
}

void SeedLinkSession::StartStreaming() {
  phase_ = Phase::Streaming;
  // The cursor is the lowest start among the requests, capped at NextSequence. Example: starts 40
  // and 55 with next 60 give 40; records 40 to 54 are then refused by the second request's
  // startSequence check.
  cursor_ = ring_.NextSequence();
  for (const Request& r : requests_) cursor_ = std::min(cursor_, r.startSequence);
}

bool SeedLinkSession::Wanted(Request& r, const RingRecord& record) {
  if (r.done || record.sequence < r.startSequence) return false;
  if (!SeedLinkNameMatches(r.station, record.station) || !SeedLinkNameMatches(r.network, record.network))
    return false;
  if (!SelectorsAccept(r.selectors, record)) return false;
  if (r.endUs) {
    const std::string key = record.location + "." + record.channel;
    bool& past = r.channelsPastEnd[key];
    if (record.startTimeUs > *r.endUs) {
      past = true;
      r.done = std::all_of(r.channelsPastEnd.begin(), r.channelsPastEnd.end(),
                           [](const auto& entry) { return entry.second; });
      return false;
    }
  }
  return !r.beginUs || record.endTimeUs >= *r.beginUs;
}

void SeedLinkSession::Pump(std::size_t budget) {
  if (phase_ != Phase::Streaming) return;
  // The ring overwrote records before they were looked at, so the session closes as lagging.
  if (cursor_ < ring_.OldestSequence()) {
    lagging_ = true;
    Close("too slow: its data left the ring");
    return;
  }
  // The budget is checked before each record, so output can exceed it by one packet.
  while (output_.size() < budget && cursor_ < ring_.NextSequence()) {
    const RingRecord& record = *ring_.Find(cursor_++);
    bool send = false;
    // Wanted is called for every request, not stopped at the first match, so each request's end
    // tracking sees every record.
    for (Request& r : requests_) send = Wanted(r, record) || send;
    if (send) {
      char head[9];
      // Only the low 24 bits go into six hex digits, so sequence 0x1234567 gives "SL234567". The
      // ninth byte of head holds the terminating NUL.
      std::snprintf(head, sizeof head, "SL%06X", static_cast<unsigned>(record.sequence & 0xFFFFFF));
      output_.append(head, 8);
      output_.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
      ++packetsSent_;
    }
  }
  const bool windowsOver =
      std::all_of(requests_.begin(), requests_.end(), [](const Request& r) { return r.endUs && r.done; });
  // Fetching ends once every request is FETCH and the cursor has reached the ring's end.
  const bool fetchOver =
      cursor_ >= ring_.NextSequence() &&
      std::all_of(requests_.begin(), requests_.end(), [](const Request& r) { return r.fetch; });
  if (windowsOver || fetchOver) {
    output_ += "END";
    Close({});
  }
}

// Any FETCH request makes realtime false. When several requests have windows, the last one's
// bounds are reported.
SeedLinkConnection SeedLinkSession::Describe() const {
  SeedLinkConnection c;
  for (const Request& r : requests_) {
    c.stations.push_back({r.network, r.station, r.selectors});
    c.realtime = c.realtime && !r.fetch;
    if (r.beginUs) c.windowBeginUs = r.beginUs;
    if (r.endUs) c.windowEndUs = r.endUs;
  }
  c.currentSequence = phase_ == Phase::Handshake ? ring_.NextSequence() : cursor_;
  c.packetsSent = packetsSent_;
  c.endOfData = phase_ == Phase::Closing;
  return c;
}

// The swap hands over the buffer and leaves output_ empty for the next replies.
std::string SeedLinkSession::TakeOutput() {
  std::string out;
  out.swap(output_);
  return out;
}

}  // namespace velmont
