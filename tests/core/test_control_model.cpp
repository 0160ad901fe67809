#include <gtest/gtest.h>

#include "Constants.h"
#include "ControlModel.h"

namespace velmont {
namespace {

// What the model holds at creation is compared with the real window, control by control, in the
// window tests (tst_MainWindow).

TEST(ControlModel, ReportsEachWriteButNotHintsOrRepaints) {
  NullCanvas canvas;
  ControlModel m(canvas);
  std::vector<ViewEvent> seen;
  m.SetObserver([&](const ViewEvent& e) { seen.push_back(e); });
  m.SetText(Control::GPSLabel, "12:00:01");
  m.SetColour(Control::StatusBar, clLime);
  m.SetChecked(Control::LoadExtCheckBox, false);
  m.SetEnabled(Control::StartPanel, false);
  m.AppendLine(Control::BootMemo, "DEV_NO=123");
  m.SetVisible(Control::TVelmontBootForm, true);
  m.SetHint(Control::FilterCheckBox, "x");
  m.Repaint();
  m.PresetText(Control::PortComboBox, "/dev/ttyS0");
  const std::vector<ViewEvent> expected = {ViewEvent::MakeText(Control::GPSLabel, "12:00:01"),
                                           ViewEvent::MakeColour(Control::StatusBar, clLime),
                                           ViewEvent::MakeChecked(Control::LoadExtCheckBox, false),
                                           ViewEvent::MakeEnabled(Control::StartPanel, false),
                                           ViewEvent::MakeAppend(Control::BootMemo, "DEV_NO=123"),
                                           ViewEvent::MakeVisible(Control::TVelmontBootForm, true)};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(m.Text(Control::BootMemo), "DEV_NO=123\r\n");
  EXPECT_EQ(m.Hint(Control::FilterCheckBox), "x");
  EXPECT_EQ(m.RepaintCount(), 1);
  EXPECT_EQ(m.Text(Control::PortComboBox), "/dev/ttyS0");
}

TEST(ControlModel, JsonLinesFollowTheEventFormat) {
  EXPECT_EQ(ToJsonLine(ViewEvent::MakeText(Control::StatusBar, " VORN Header received ")),
            R"({"control": "StatusBar", "text": " VORN Header received "})");
  EXPECT_EQ(ToJsonLine(ViewEvent::MakeColour(Control::StatusBar, clLime)),
            R"({"control": "StatusBar", "colour": "#00FF00"})");
  EXPECT_EQ(ToJsonLine(ViewEvent::MakeChecked(Control::SaveStreamCheckBox, false)),
            R"({"control": "SaveStreamCheckBox", "checked": false})");
  // A boot line keeps its carriage return; an 8-bit byte shows as its Latin-1 code point.
  EXPECT_EQ(ToJsonLine(ViewEvent::MakeAppend(Control::BootMemo, "Go\r\"\xB0\\")),
            R"({"control": "BootMemo", "append": "Go\r\"\u00B0\\"})");
  EXPECT_EQ(ToJsonLine(ViewEvent::MakeVisible(Control::TVelmontBootForm, true)),
            R"({"control": "TVelmontBootForm", "visible": true})");
}

// The headless model keeps the boot memo's last 10 000 lines, as the window does; every line is
// still reported as it comes.
TEST(ControlModel, BootMemoKeepsTheLastLinesOnly) {
  NullCanvas canvas;
  ControlModel m(canvas);
  int reported = 0;
  m.SetObserver([&](const ViewEvent&) { ++reported; });
  for (int i = 1; i <= BootMemoLineLimit + 5; ++i) m.AppendLine(Control::BootMemo, std::to_string(i));
  EXPECT_EQ(reported, BootMemoLineLimit + 5);
  ASSERT_EQ(m.MemoLines().size(), static_cast<std::size_t>(BootMemoLineLimit));
  EXPECT_EQ(m.MemoLines().front(), "6");
  EXPECT_EQ(m.MemoLines().back(), std::to_string(BootMemoLineLimit + 5));
}

}  // namespace
}  // namespace velmont
