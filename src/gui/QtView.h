#pragma once
// The window side of velmont::View: the engine's writes and reads land on the real widgets of the
// two windows, found by their control names.
#include <array>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "View.h"
#include "WindowFront.h"

class QComboBox;

namespace velmont {

class QtView : public View {
 public:
  // `mainWindow` and `bootWindow` hold the controls by name; `canvas` draws PlotImage.
  QtView(QWidget& mainWindow, QWidget& bootWindow, Canvas& canvas);

  void SetText(Control c, const std::string& text) override;
  void SetColour(Control c, Rgb colour) override;
  void SetChecked(Control c, bool checked) override;
  void SetEnabled(Control c, bool enabled) override;
  void AppendLine(Control memo, const std::string& line) override;
  void SetVisible(Control window, bool visible) override;
  void SetHint(Control c, const std::string& hint) override;
  void Repaint() override;
  std::string Text(Control c) const override;
  bool Checked(Control c) const override;
  Canvas& PlotCanvas() override { return canvas_; }

  QWidget* Widget(Control c) const;

 private:
  std::array<QPointer<QWidget>, static_cast<std::size_t>(Control::Count_)> widgets_;
  Canvas& canvas_;
  std::unique_ptr<WindowFront> front_;
};

// Puts `text` in a drop-down's edit field (selecting the item of that text, if any) without
// running its change handler: the program's own writes are no change by the user.
void ShowInBox(QComboBox& box, const QString& text);

// The background colour a control shows (what SetColour gave it).
Rgb BackgroundOf(const QWidget& widget);

}  // namespace velmont
