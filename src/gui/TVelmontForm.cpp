#include "TVelmontForm.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <limits>

#include "Acquisition.h"
#include "HighPass.h"
#include "ImageCanvas.h"
#include "PanelCaptions.h"
#include "Plot.h"
#include "TextToInt.h"
#include "WindowFonts.h"

namespace velmont {

namespace {

// The form's fonts: "MS Sans Serif" for the window, the small groups at 13 pixels with bold
// captions, START/STOP bold, the status bar "Tahoma" bold.
void ApplyFonts(Ui::TVelmontForm& ui, QMainWindow& window) {
  window.setFont(FontOf("MS Sans Serif", 16, false));
  const QFont small = FontOf("MS Sans Serif", 13, false);
  const QFont smallBold = FontOf("MS Sans Serif", 13, true);
  ui.StripWidget->setFont(small);
  for (QGroupBox* group : ui.StripWidget->findChildren<QGroupBox*>()) {
    group->setFont(smallBold);
    for (QWidget* child : group->findChildren<QWidget*>()) child->setFont(small);
  }
  for (QLabel* bold :
       {ui.DevNoLabel, ui.Ch1Label, ui.Ch2Label, ui.Ch3Label, ui.Ch4Label, ui.Ch5Label, ui.Ch6Label})
    bold->setFont(smallBold);
  // Counts up to 7 digits beside their captions, and Linux device names (longer than COM ports)
  // whole in the port box.
  for (QLabel* count : {ui.BlockErrorLabel, ui.spsErrorLabel, ui.SecErrorLabel})
    count->setFont(FontOf("MS Sans Serif", 11, false));
  for (QLabel* caption : {ui.BlockErrorCaptionLabel, ui.spsErrorCaptionLabel, ui.SecErrorCaptionLabel})
    caption->setFont(FontOf("MS Sans Serif", 12, false));
  // "Save miniSEED" is the longest caption of the Save group: whole at 11 pixels in the group's width.
  ui.SaveMseedCheckBox->setFont(FontOf("MS Sans Serif", 11, false));
  ui.PortComboBox->setFont(FontOf("MS Sans Serif", 11, false));
  ui.GPSLabel->setFont(FontOf("MS Sans Serif", 16, false));
  ui.StartPanel->setFont(FontOf("MS Sans Serif", 16, true));
  ui.StatusBar->setFont(FontOf("Tahoma", 16, true));
}

}  // namespace

TVelmontForm::TVelmontForm(std::optional<QString> commandLinePort, std::unique_ptr<PortLister> lister,
                           std::unique_ptr<Clock> clock, QWidget* parent)
    : QMainWindow(parent),
      placement_(*this),
      clock_(std::move(clock)),
      commandLinePort_(std::move(commandLinePort)),
      lister_(std::move(lister)) {
  ui_.setupUi(this);
  // The boot window comes second, hidden; it never ends the program by itself.
  bootForm_ = std::make_unique<TVelmontBootForm>();
  bootForm_->setAttribute(Qt::WA_QuitOnClose, false);

  ApplyFonts(ui_, *this);
  QPalette face = palette();
  face.setColor(QPalette::Window, QColor(clBtnFace.r, clBtnFace.g, clBtnFace.b));
  face.setColor(QPalette::Button, QColor(clBtnFace.r, clBtnFace.g, clBtnFace.b));
  setPalette(face);

  canvas_ = std::make_unique<ImageCanvas>(ui_.PlotImage->width(), ui_.PlotImage->height());
  canvas_->SetRepaintHandler([this] { ui_.PlotImage->MarkDirty(); });
  ui_.PlotImage->SetImage(&canvas_->Image());
  view_ = std::make_unique<QtView>(*this, *bootForm_, *canvas_);
  driver_ = std::make_unique<AcquisitionDriver>(state_, *view_, *clock_, this);
  connect(driver_.get(), &AcquisitionDriver::finished, this, &TVelmontForm::OnAcquisitionFinished);
  liveOutputs_ = std::make_unique<WindowLiveOutputs>(*driver_, *ui_.StatusBar, this);

  // What the form gives the controls beyond the .ui: colours and the status text.
  view_->SetColour(Control::ImagePanel, clBtnHighlight);
  view_->SetColour(Control::StartPanel, clBtnFace);
  view_->SetColour(Control::ZoomInPanel, ZoomPanelColour);
  view_->SetColour(Control::ZoomOutPanel, ZoomPanelColour);
  view_->SetColour(Control::IncAmpPanel, AmplitudePanelColour);
  view_->SetColour(Control::DecAmpPanel, AmplitudePanelColour);
  view_->SetColour(Control::StatusBar, clBtnFace);
  view_->SetText(Control::StatusBar, std::string(StatusScanning));

  for (QComboBox* box : {ui_.BaudComboBox, ui_.ChanComboBox, ui_.SrateComboBox, ui_.GainComboBox})
    ShowInBox(*box, box->currentText());
  ConnectHandlers();
  ui_.centralWidget->installEventFilter(this);
  // A device name longer than the box can show is read whole in its tooltip.
  connect(ui_.PortComboBox, &QComboBox::currentTextChanged, ui_.PortComboBox, &QWidget::setToolTip);

  StartTimer.setObjectName("StartTimer");
  StartTimer.setInterval(10);
  connect(&StartTimer, &QTimer::timeout, this, &TVelmontForm::StartTimerTimer);
  StartTimer.start();
}

TVelmontForm::~TVelmontForm() {
  // The controls outlive this part of the window and may still signal while they go (an editable
  // box confirms its text when it loses the focus): no handler runs from here on.
  for (QObject* control : findChildren<QObject*>()) QObject::disconnect(control, nullptr, this, nullptr);
  // An acquisition still running when the window goes is finished (recording complete) first.
  if (driver_ && driver_->Running()) driver_->Stop();
  driver_.reset();
  liveOutputs_.reset();
}

void TVelmontForm::ConnectHandlers() {
  connect(ui_.StartPanel, &PanelButton::clicked, this, &TVelmontForm::StartPanelClick);
  // The change handlers run for the user's changes only (an item chosen, a text typed), never
  // for texts that the program sets.
  const auto bind = [this](QComboBox* box, void (TVelmontForm::*handler)(const QString&)) {
    connect(box, &QComboBox::textActivated, this, handler);
    connect(box->lineEdit(), &QLineEdit::textEdited, this, handler);
  };
  bind(ui_.BaudComboBox, &TVelmontForm::BaudComboBoxChange);
  bind(ui_.ChanComboBox, &TVelmontForm::ChanComboBoxChange);
  bind(ui_.SrateComboBox, &TVelmontForm::SrateComboBoxChange);
  bind(ui_.GainComboBox, &TVelmontForm::GainComboBoxChange);
  // The user's clicks (mouse or space bar); where the program changes a check mark it runs the
  // box's handler itself (the "High Pass" handler does so for "RST Offset").
  connect(ui_.FilterCheckBox, &QCheckBox::clicked, this,
          [this](bool checked) { FilterCheckBoxClick(state_, *view_, checked); });
  connect(ui_.OffsetCheckBox, &QCheckBox::clicked, this,
          [this](bool checked) { OffsetCheckBoxClick(state_, checked); });
  connect(ui_.ZoomInPanel, &PanelButton::clicked, this, [this] { ZoomInPanelClick(state_); });
  connect(ui_.ZoomOutPanel, &PanelButton::clicked, this, [this] { ZoomOutPanelClick(state_); });
  connect(ui_.IncAmpPanel, &PanelButton::clicked, this, [this] { IncAmpPanelClick(state_); });
  connect(ui_.DecAmpPanel, &PanelButton::clicked, this, [this] { DecAmpPanelClick(state_); });
}

bool TVelmontForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_.centralWidget && event->type() == QEvent::Resize) MoveStripToBottom();
  return QMainWindow::eventFilter(watched, event);
}

void TVelmontForm::StartTimerTimer() {
  const QScreen* display = screen();
  SetSize(display != nullptr ? display->geometry().height() : 768);
  InitParams(state_, *view_);
  StartTimer.stop();
  if (commandLinePort_) {
    // The port from the command line, unchecked, and START at once; no scan.
    ui_.PortComboBox->setEditText(*commandLinePort_);
    view_->SetEnabled(Control::StartPanel, true);
    StartPanelClick();
    return;
  }
  candidates_ = lister_->Candidates();
  ScanPort(0);
}

// One candidate per turn of the event loop: the window stays live and shows each port found at once.
void TVelmontForm::ScanPort(std::size_t index) {
  if (index >= candidates_.size()) {
    FinishScan();
    return;
  }
  const std::string& path = candidates_[index];
  if (ComPortAvailable(path)) {
    const QString name = QString::fromStdString(path);
    ui_.PortComboBox->addItem(name);
    ShowInBox(*ui_.PortComboBox, name);
    view_->Repaint();
  }
  QTimer::singleShot(0, this, [this, index] { ScanPort(index + 1); });
}

void TVelmontForm::FinishScan() {
  view_->SetEnabled(Control::PortComboBox, true);
  view_->SetColour(Control::StatusBar, clYellow);
  view_->SetText(Control::StatusBar, std::string(StatusCheckPort));
  view_->SetColour(Control::StartPanel, clAqua);
  view_->SetEnabled(Control::StartPanel, true);
  scanFinished_ = true;
  emit portScanFinished();
}

void TVelmontForm::StartPanelClick() {
  if (view_->Text(Control::StartPanel) == StartCaption) {
    // The image is made as large as the screen before the first drawing; the plot uses its
    // top-left PlotWidth x PlotHeight.
    if (const QScreen* display = screen()) {
      const QSize size = display->geometry().size();
      canvas_->Resize(std::max(size.width(), canvas_->Image().width()),
                      std::max(size.height(), canvas_->Image().height()));
      ui_.PlotImage->resize(size);
    }
    // The Save group is disabled while the acquisition runs, this box with it.
    if (!driver_->Running() && ui_.SaveMseedCheckBox->isChecked()) {
      // A failed write is shown at once, as the recording's failure is: the box turns red.
      ui_.SaveMseedCheckBox->setAutoFillBackground(false);
      const std::string error = miniSeed_.Begin(state_.WorkDir, *driver_, [this](const std::string& failure) {
        QPalette palette = ui_.SaveMseedCheckBox->palette();
        palette.setColor(QPalette::Window, QColor(clRed.r, clRed.g, clRed.b));
        ui_.SaveMseedCheckBox->setPalette(palette);
        ui_.SaveMseedCheckBox->setAutoFillBackground(true);
        ShowError(QString::fromLocal8Bit(failure.c_str()));
      });
      if (!error.empty()) {
        ui_.SaveMseedCheckBox->setChecked(false);
        ShowError(QString::fromLocal8Bit(error.c_str()));
      }
    }
    if (!driver_->Running()) liveOutputs_->BeforeStart(miniSeed_.Export());
    driver_->Start(ui_.PortComboBox->currentText());
  } else {
    driver_->Stop();
  }
}

void TVelmontForm::OnAcquisitionFinished(bool ok, const QString& message) {
  miniSeed_.End(*driver_);  // a failed archive write was shown when it happened
  if (!ok) ShowError(message);
  emit acquisitionFinished(ok, message);
}

// The window is placed as a whole: Left, Top and Height are those of its outer frame.
void TVelmontForm::SetSize(int screenHeight) {
  const auto placeOuter = [&](QPoint topLeft, int height) {
    placement_.Place(topLeft, height);
    if (!isVisible()) FormResize();  // a hidden window gets its resize event only when shown
  };
  if (screenHeight >= 796) {
    placeOuter(QPoint(241, 10), 795);
    ui_.ImagePanel->resize(ui_.ImagePanel->width(), 542);
    ui_.PlotImage->resize(ui_.PlotImage->width(), 542);
    bootForm_->Place(450, 10, 795, 761);
  } else {
    ui_.PlotImage->resize(ui_.PlotImage->width(), 337);
    ui_.ImagePanel->resize(ui_.ImagePanel->width(), 337);
    placeOuter(QPoint(1, 1), 595);
    bootForm_->Place(140, 1, 595, 561);
  }
}

void TVelmontForm::FormResize() {
  const QRect outer = frameGeometry();
  const PlotGeometry plot = velmont::FormResize(state_, outer.width(), outer.height());
  ui_.ImagePanel->resize(plot.Width, plot.Height);
  ui_.PlotImage->resize(plot.Width, plot.Height);
  if (plot.Width > canvas_->Image().width() || plot.Height > canvas_->Image().height())
    canvas_->Resize(std::max(plot.Width, canvas_->Image().width()),
                    std::max(plot.Height, canvas_->Image().height()));
  MoveStripToBottom();
}

void TVelmontForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

// The strip keeps its distance from the bottom edge; the plot takes the rest.
void TVelmontForm::MoveStripToBottom() {
  ui_.StripWidget->move(0, std::max(0, ui_.centralWidget->height() - ui_.StripWidget->height() - 2));
}

void TVelmontForm::FormDblClick() {
  view_->SetVisible(Control::TVelmontBootForm, true);
}

void TVelmontForm::mouseDoubleClickEvent(QMouseEvent* event) {
  QMainWindow::mouseDoubleClickEvent(event);
  FormDblClick();
}

void TVelmontForm::closeEvent(QCloseEvent* event) {
  // Closing during an acquisition acts as STOP: the recording is finished before the program ends.
  if (driver_->Running()) driver_->Stop();
  bootForm_->CloseWithProgram();
  if (errorBox_) errorBox_->close();
  event->accept();
}

void TVelmontForm::ShowError(const QString& message) {
  if (!errorBox_) {
    errorBox_ =
        new QMessageBox(QMessageBox::Critical, windowTitle().simplified(), QString(), QMessageBox::Ok, this);
    errorBox_->setModal(false);
    errorBox_->setAttribute(Qt::WA_ShowWithoutActivating);
  }
  errorBox_->setText(message);
  errorBox_->show();
}

std::optional<std::int32_t> TVelmontForm::SettingValue(const QString& text, std::int32_t low,
                                                       std::int32_t high, const char* what) {
  const std::optional<std::int32_t> value = StrictTextToInt(text.toLatin1().toStdString());
  if (!value) {
    ShowError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return std::nullopt;
  }
  if (*value < low || *value > high) {
    ShowError(QStringLiteral("'%1' is not a valid %2 (%3 to %4)")
                  .arg(text, QLatin1String(what))
                  .arg(low)
                  .arg(high));
    return std::nullopt;
  }
  return value;
}

void TVelmontForm::BaudComboBoxChange(const QString& text) {
  // Any integer is taken; a rate the port cannot use fails when the port is opened.
  constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
  constexpr auto highest = std::numeric_limits<std::int32_t>::max();
  if (const auto value = SettingValue(text, lowest, highest, "bit rate")) state_.BaudRate = *value;
}

void TVelmontForm::ChanComboBoxChange(const QString& text) {
  if (const auto value = SettingValue(text, 1, MaxChannels, "channel count")) state_.ChannelCount = *value;
}

void TVelmontForm::SrateComboBoxChange(const QString& text) {
  if (const auto value = SettingValue(text, 1, 4000, "sample rate")) state_.SampleRate = *value;
}

void TVelmontForm::GainComboBoxChange(const QString& text) {
  constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
  constexpr auto highest = std::numeric_limits<std::int32_t>::max();
  if (const auto value = SettingValue(text, lowest, highest, "gain")) state_.Gain = *value;
}

}  // namespace velmont
