#pragma once
// One SeedLink 3.1 client's conversation, without sockets: bytes from the client go in through
// Receive, the replies and data packets collect in an output buffer the server writes to the socket.
// Data are taken from the record ring only as fast as the socket drains (Pump with a budget), so a
// slow client costs no memory beyond its budget; a client that falls out of the ring is Lagging.
//
// Uni-station mode: SELECT..., then DATA/FETCH/TIME starts streaming at once (no reply).
// Multi-station mode: STATION, SELECT..., DATA/FETCH/TIME (each answered OK or ERROR) per station,
// then END starts streaming. While streaming only INFO (a keep-alive for many clients) and BYE count.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RecordRing.h"
#include "SeedLinkCommand.h"
#include "SeedLinkInfo.h"

namespace velmont {

class SeedLinkSession {
 public:
  enum class Phase { Handshake, Streaming, Closing };

  using ConnectionList = std::function<std::vector<SeedLinkConnection>()>;

  SeedLinkSession(const RecordRing& ring, const SeedLinkIdentity& identity);

  // Who else is connected, for INFO CONNECTIONS; without it (a client the server does not trust
  // with other clients' addresses) that level is refused.
  void SetConnectionList(ConnectionList list) { connections_ = std::move(list); }
  // This client's requests and progress as INFO CONNECTIONS shows them (host, port and connection
  // time are the server's to fill in).
  SeedLinkConnection Describe() const;

  // The client's bytes; replies go to the output. nowUs stamps INFO records.
  void Receive(std::string_view bytes, std::int64_t nowUs);
  // Adds data packets to the output while it holds less than budget bytes.
  void Pump(std::size_t budget);

  std::string TakeOutput();
  std::size_t OutputSize() const { return output_.size(); }
  Phase CurrentPhase() const { return phase_; }
  // The records this client still needs are gone from the ring: it cannot keep up.
  bool Lagging() const { return lagging_; }
  std::uint64_t PacketsSent() const { return packetsSent_; }
  // Every record the ring holds has been looked at (sent or passed over).
  bool CaughtUp() const { return phase_ != Phase::Streaming || cursor_ >= ring_.NextSequence(); }
  // Why the session closes on its own ("line too long", ...); empty for BYE or END.
  const std::string& CloseReason() const { return closeReason_; }

 private:
  struct Request {
    std::string station = "*";
    std::string network = "*";
    std::vector<std::string> selectors;
    std::uint64_t startSequence = 0;
    std::optional<std::int64_t> beginUs;
    std::optional<std::int64_t> endUs;
    bool fetch = false;
    bool actionGiven = false;
    bool done = false;
    std::map<std::string, bool> channelsPastEnd;  // a time window ends when all its channels passed it
  };

  void Handle(const SeedLinkCommand& cmd, std::int64_t nowUs);
  void TakeAction(Request& r, const SeedLinkCommand& cmd);
  void StartStreaming();
  void Reply(bool ok);
  void Close(std::string reason);
  bool Wanted(Request& r, const RingRecord& record);

  const RecordRing& ring_;
  const SeedLinkIdentity& identity_;
  Phase phase_ = Phase::Handshake;
  SeedLinkLineSplitter splitter_;
  std::string output_;
  bool multiStation_ = false;
  bool batch_ = false;
  bool lagging_ = false;
  std::vector<Request> requests_;  // multi-station: one per STATION; uni-station: one
  Request uni_;
  std::uint64_t cursor_ = 0;
  std::uint64_t packetsSent_ = 0;
  std::string closeReason_;
  ConnectionList connections_;
};

}  // namespace velmont
