/*
 * Builds the SeedLink server and the DataLink pusher, each only when its setting is non-empty, and
 * forwards their statusChanged as its own. AttachTo after Open adds whichever exist as sinks of
 * the export stage; Drained and StatusText read their state.
 */
#include "LiveOutputs.h"

#include "DataLinkPusher.h"
#include "SeedLinkServer.h"

namespace velmont {

LiveOutputs::LiveOutputs(QObject* parent) : QObject(parent) {}
LiveOutputs::~LiveOutputs() = default;

std::string LiveOutputs::Open(const ExportSettings& settings, const std::filesystem::path& sequenceDir) {
  if (!settings.seedlink.empty()) {
    SeedLinkSettings s;
    // Open returns at the first bad setting, so a SeedLink server already listening stays open
    // when the DataLink setting is bad.
    if (!ParseListenAddress(QString::fromStdString(settings.seedlink), s.address, s.port))
      return "bad SEEDLINK \"" + settings.seedlink + "\": [ADDRESS:]PORT";
    QString bad;
    if (!ParseAllowList(QString::fromStdString(settings.seedlinkAllow), s.allowed, bad))
      return "bad SEEDLINK-ALLOW entry \"" + bad.toStdString() + "\": a network such as 10.0.0.0/8";
    // Megabytes to bytes: a setting of 16 gives 16 << 20 = 16777216.
    s.ringBytes = static_cast<std::size_t>(settings.seedlinkRingMb) << 20;
    s.sequenceFile = (sequenceDir / SeedLinkSequenceFileName).string();
    seedlink_ = std::make_unique<SeedLinkServer>(s);
    QString error;
    if (!seedlink_->Listen(error)) {
      // A server that could not listen is not kept, so it is neither attached nor counted by Any
      // or Drained.
      seedlink_.reset();
      return "SeedLink server on " + settings.seedlink + ": " + error.toStdString();
    }
    // The port is read back from the listening server, so a requested port 0 shows the port the
    // system chose.
    seedlinkAddress_ = s.address.toString() + ":" + QString::number(seedlink_->Port());
    connect(seedlink_.get(), &SeedLinkServer::statusChanged, this, &LiveOutputs::statusChanged);
  }
  if (!settings.datalink.empty()) {
    DataLinkSettings d;
    if (!ParseHostPort(QString::fromStdString(settings.datalink), d.host, d.port))
      return "bad DATALINK \"" + settings.datalink + "\": HOST:PORT";
    datalink_ = std::make_unique<DataLinkPusher>(d);
    datalinkAddress_ = QString::fromStdString(settings.datalink);
    connect(datalink_.get(), &DataLinkPusher::statusChanged, this, &LiveOutputs::statusChanged);
    datalink_->Start();
  }
  return {};
}

void LiveOutputs::AttachTo(MiniSeedExport& stage) {
  if (seedlink_) stage.AddSink(seedlink_.get());
  if (datalink_) stage.AddSink(datalink_.get());
}

bool LiveOutputs::Drained() const {
  // A DataLink that is not connected counts as drained, so records waiting for a reconnect never
  // hold this false.
  return (!seedlink_ || seedlink_->Drained()) &&
         (!datalink_ || !datalink_->Connected() || datalink_->RecordsWaiting() == 0);
}

QString LiveOutputs::StatusText() const {
  QStringList parts;
  if (seedlink_)
    parts << QString("SeedLink %1: %2 client(s), %3 packets sent")
                 .arg(seedlinkAddress_)
                 .arg(seedlink_->ClientCount())
                 .arg(seedlink_->PacketsSent());
  if (datalink_) {
    QString text = QString("DataLink %1: %2, %3 records acknowledged")
                       .arg(datalinkAddress_, datalink_->Connected() ? "connected" : "not connected")
                       .arg(datalink_->RecordsAcknowledged());
    if (datalink_->RecordsWaiting() > 0) text += QString(", %1 waiting").arg(datalink_->RecordsWaiting());
    if (datalink_->RecordsDropped() > 0) text += QString(", %1 dropped").arg(datalink_->RecordsDropped());
    parts << text;
  }
  // With neither output the text is empty.
  return parts.join(QString::fromUtf8(" \u00b7 "));
}

}  // namespace velmont
