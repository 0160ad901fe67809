#pragma once
// The live outputs of the window: station.txt in the working directory asks for them (SEEDLINK=,
// DATALINK=, ...), the records come from an export stage of their own fed by the acquisition, and
// their state (clients, packets sent, DataLink connected or not) is the tooltip of the status bar,
// refreshed once a second, so that the window's layout stays as it is.
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "AcquisitionDriver.h"
#include "LiveOutputs.h"
#include "MiniSeedExport.h"

class QWidget;

namespace velmont {

class WindowLiveOutputs : public QObject {
  Q_OBJECT

 public:
  WindowLiveOutputs(AcquisitionDriver& driver, QWidget& statusBar, QObject* parent = nullptr);
  ~WindowLiveOutputs() override;

  // What the tooltip says; empty when no live output was asked for.
  QString Status() const;

 private:
  void Refresh();

  QWidget& statusBar_;
  LiveOutputs live_;
  std::unique_ptr<MiniSeedExport> export_;
  QString error_;
  QTimer refresh_;
};

}  // namespace velmont
