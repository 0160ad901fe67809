#pragma once
// The live outputs of one monitor, as station.txt or the command line ask for them: the SeedLink
// server and the DataLink pusher, both record sinks of the export stage. Opened once for the run
// (clients stay connected across STOP and START); their state for the window's status line.
#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>

#include "ExportSettings.h"
#include "MiniSeedExport.h"

namespace velmont {

class SeedLinkServer;
class DataLinkPusher;

class LiveOutputs : public QObject {
  Q_OBJECT

 public:
  explicit LiveOutputs(QObject* parent = nullptr);
  ~LiveOutputs() override;

  // Opens what the settings ask for; the sequence numbers are kept in sequenceDir. Returns an
  // empty text, or why an output could not be opened.
  std::string Open(const ExportSettings& settings, const std::filesystem::path& sequenceDir);
  bool Any() const { return seedlink_ || datalink_; }
  void AttachTo(MiniSeedExport& stage);
  // The records handed in have reached the SeedLink clients and the DataLink server (or it is away).
  bool Drained() const;

  // "SeedLink 127.0.0.1:18000: 2 clients, 1520 records sent · DataLink host:16000: connected, ..."
  QString StatusText() const;

  SeedLinkServer* SeedLink() const { return seedlink_.get(); }
  DataLinkPusher* DataLink() const { return datalink_.get(); }

 signals:
  void statusChanged();

 private:
  std::unique_ptr<SeedLinkServer> seedlink_;
  std::unique_ptr<DataLinkPusher> datalink_;
  QString seedlinkAddress_, datalinkAddress_;
};

// Where the SeedLink sequence numbers are kept in a directory.
inline constexpr const char* SeedLinkSequenceFileName = "seedlink.seq";

}  // namespace velmont
