#pragma once
// The main window: the plot on top, the strip of controls along the bottom edge, the status bar.
// Its methods are the window's event handlers; the acquisition itself is the engine's (src/core),
// run event-driven on this thread by the acquisition driver.
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

#include "AcquisitionDriver.h"
#include "AcquisitionState.h"
#include "FramePlacement.h"
#include "MiniSeedSaving.h"
#include "PortScan.h"
#include "QtView.h"
#include "TVelmontBootForm.h"
#include "WindowLiveOutputs.h"
#include "ui_TVelmontForm.h"

namespace velmont {

class ImageCanvas;

class TVelmontForm : public QMainWindow {
  Q_OBJECT
 public:
  // With commandLinePort the acquisition starts on that port at once; otherwise the ports that
  // `lister` names are scanned. `clock` is the PC clock that START reads.
  TVelmontForm(std::optional<QString> commandLinePort, std::unique_ptr<PortLister> lister,
               std::unique_ptr<Clock> clock, QWidget* parent = nullptr);
  ~TVelmontForm() override;

  AcquisitionState& State() { return state_; }
  QtView& View() { return *view_; }
  TVelmontBootForm& BootForm() { return *bootForm_; }
  AcquisitionDriver& Driver() { return *driver_; }
  Ui::TVelmontForm& Controls() { return ui_; }
  // The standard error message of the last refused input or failed acquisition (non-modal).
  QMessageBox* ErrorBox() const { return errorBox_; }
  bool ScanFinished() const { return scanFinished_; }

  // Handlers (public so that tests can drive them exactly as the events do).
  void StartTimerTimer();
  void StartPanelClick();
  void SetSize(int screenHeight);
  void FormResize();
  void FormDblClick();
  void BaudComboBoxChange(const QString& text);
  void ChanComboBoxChange(const QString& text);
  void SrateComboBoxChange(const QString& text);
  void GainComboBoxChange(const QString& text);

 signals:
  // The start-up scan has listed its ports and the window is idle.
  void portScanFinished();
  // An acquisition has ended (ok after STOP; not ok with the system's message).
  void acquisitionFinished(bool ok, const QString& message);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectHandlers();
  void ScanPort(std::size_t index);
  void FinishScan();
  void OnAcquisitionFinished(bool ok, const QString& message);
  void ShowError(const QString& message);
  // The setting boxes' conversion: the value, or nothing after the error message.
  std::optional<std::int32_t> SettingValue(const QString& text, std::int32_t low, std::int32_t high,
                                           const char* what);
  void MoveStripToBottom();

  Ui::TVelmontForm ui_;
  FramePlacement placement_;
  std::unique_ptr<TVelmontBootForm> bootForm_;
  AcquisitionState state_;
  std::unique_ptr<ImageCanvas> canvas_;
  std::unique_ptr<QtView> view_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<AcquisitionDriver> driver_;
  MiniSeedSaving miniSeed_;
  std::unique_ptr<WindowLiveOutputs> liveOutputs_;
  std::optional<QString> commandLinePort_;
  std::unique_ptr<PortLister> lister_;
  std::vector<std::string> candidates_;
  QTimer StartTimer;
  QPointer<QMessageBox> errorBox_;
  bool scanFinished_ = false;
};

}  // namespace velmont
