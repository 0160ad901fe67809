// The window as a user sees it: the real program on a real X server (Xvfb), with and without a
// window manager (openbox), and the screen read back from the server's framebuffer. What the
// program holds in memory may be right while the screen is not; these tests look at the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "E2eSupport.h"
#include "XScreen.h"

namespace velmont::e2e {
namespace {

constexpr QRgb PlotFrameBlue = 0x0000FF;
constexpr QRgb ZoomPanelOrange = 0xFF8040;
constexpr QRgb AmplitudePanelOrange = 0xFF8000;

void Pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool IsBlack(QRgb p) {
  return (p & 0xFFFFFFu) == 0;
}

// The part of the screen that anything covers (the root window of Xvfb is black).
QRect CoveredArea(const QImage& screen) {
  QRect area;
  for (int y = 0; y < screen.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    for (int x = 0; x < screen.width(); ++x)
      if (!IsBlack(line[x])) area |= QRect(x, y, 1, 1);
  }
  return area;
}

// The plot's blue frame: the bounding box of the blue pixels (the frame, and time-shift marks
// inside it), when it is large enough to be the plot.
std::optional<QRect> PlotFrame(const QImage& screen) {
  QRect frame;
  for (int y = 0; y < screen.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    for (int x = 0; x < screen.width(); ++x)
      if ((line[x] & 0xFFFFFFu) == PlotFrameBlue) frame |= QRect(x, y, 1, 1);
  }
  if (frame.width() < 200 || frame.height() < 200) return std::nullopt;
  return frame;
}

// How far right the black traces reach inside the frame (the frame's left edge when nothing is drawn).
int RightmostTrace(const QImage& screen, const QRect& frame) {
  for (int x = frame.right() - 1; x > frame.left(); --x)
    for (int y = frame.top() + 1; y < frame.bottom(); ++y)
      if (IsBlack(screen.pixel(x, y))) return x;
  return frame.left();
}

// The program's windows on this screen; DISPLAY points there while it lives.
class OnScreen {
 public:
  OnScreen(int width, int height, bool windowManager)
      : x_(width, height, windowManager),
        display_("DISPLAY", x_.Display()),
        platform_("QT_QPA_PLATFORM", std::nullopt) {}
  XScreen& X() { return x_; }

 private:
  XScreen x_;
  ScopedEnv display_;
  ScopedEnv platform_;
};

// The window places its frame again while a window manager's late frame moves it, for 3 s after it
// is shown; what it looks like before then is not yet its place.
constexpr int PlacementSettleMs = 3500;

// Waits out the placement, then until the covered part of the screen is the same in two captures in
// a row, and returns it.
QRect SettledWindowArea(XScreen& x, int timeoutMs = 20000) {
  Pause(PlacementSettleMs);
  QRect last;
  for (int waited = 0; waited < timeoutMs; waited += 400) {
    const QRect now = CoveredArea(x.Capture());
    if (!now.isEmpty() && now == last) return now;
    last = now;
    Pause(400);
  }
  return {};
}

class WindowOnScreen : public testing::TestWithParam<bool> {};

// Fault: the screen showed the first second of every screen and then nothing new until the next
// screen. Three captures 1.5 s apart within one 8 s screen must show the traces further right each
// time. After the boot text the main window is in front again and the boot window open behind it.
TEST_P(WindowOnScreen, DemoTracesGrowEverySecondAndBootWindowStaysBehind) {
  OnScreen screen(1280, 1024, GetParam());
  TempDir dir;
  Child velmont({VELMONT_EXE, "--demo"}, dir.Path());

  // Three captures from an early second of a screen on, so that they fall into the same screen. On
  // a loaded machine a capture can take long enough for the screen to end in between; a sequence
  // that sees the next screen begin (the traces start over at the left) is taken again.
  std::optional<QRect> frame;
  std::vector<int> reach;
  QImage last;
  const auto start = std::chrono::steady_clock::now();
  const auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
  };
  while (elapsedMs() < 90000) {
    const QImage shot = screen.X().Capture();
    frame = PlotFrame(shot);
    const int right = frame ? RightmostTrace(shot, *frame) : -1;
    if (!frame || right <= frame->left() + 1 || right - frame->left() >= frame->width() / 4) {
      Pause(200);
      continue;
    }
    reach = {right};
    for (int i = 0; i < 2; ++i) {
      Pause(1500);
      last = screen.X().Capture();
      reach.push_back(RightmostTrace(last, *frame));
    }
    if (reach[1] >= reach[0] && reach[2] >= reach[1]) break;  // one screen: judged below
  }
  ASSERT_EQ(reach.size(), 3u) << "no plot with the first seconds of a screen on the screen; "
                              << velmont.Stderr();
  EXPECT_LT(reach[0], reach[1]);
  EXPECT_LT(reach[1], reach[2]) << "traces reach x = " << reach[0] << ", " << reach[1] << ", " << reach[2];

  // The boot window (shown by the device's boot text) lies over the zoom and amplitude panels when
  // it is in front; they must be seen whole.
  EXPECT_GT(CountColour(last, ZoomPanelOrange, last.rect()), 3000);
  EXPECT_GT(CountColour(last, AmplitudePanelOrange, last.rect()), 1000);
  EXPECT_FALSE(screen.X().Run("xdotool search --onlyvisible --name '^Vorn Monitor Boot$'").empty())
      << "the boot window is no longer open";
  if (GetParam()) {
    // No border icons: the boot window has no frame of the window manager (which would give every
    // titled window its buttons); it draws its own caption bar.
    const std::string boot = screen.X().Run("xdotool search --name '^Vorn Monitor Boot$'");
    const std::string extents =
        screen.X().Run("xprop -id " + boot.substr(0, boot.find('\n')) + " _NET_FRAME_EXTENTS");
    EXPECT_NE(extents.find("= 0, 0, 0, 0"), std::string::npos) << extents;
  }
  // The whole window, title bar included, at the place and height it is given on this screen.
  EXPECT_EQ(CoveredArea(last).topLeft(), QPoint(241, 10));
  EXPECT_EQ(CoveredArea(last).height(), 795);
}

INSTANTIATE_TEST_SUITE_P(X, WindowOnScreen, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) {
                           return p.param ? std::string("WithOpenbox") : std::string("WithoutWindowManager");
                         });

// Fault: with a window manager the placement raced with it, and in some starts the client area
// lay at the given left/top with the title bar above the screen's edge and the window too tall.
TEST(WindowPlacement, WholeFrameAtItsPlaceInEveryStartWithOpenbox) {
  struct Case {
    int width, height;
    QRect frame;  // left, top and outer height as given for the screen; the width is the window's
  };
  const Case cases[] = {{1280, 1024, QRect(241, 10, 0, 795)}, {1024, 768, QRect(1, 1, 0, 595)}};
  for (const Case& c : cases) {
    OnScreen screen(c.width, c.height, true);
    for (int start = 0; start < 2; ++start) {
      TempDir dir;
      Child velmont({VELMONT_EXE}, dir.Path());
      const QRect area = SettledWindowArea(screen.X());
      EXPECT_EQ(area.topLeft(), c.frame.topLeft()) << c.width << "x" << c.height << " start " << start;
      EXPECT_EQ(area.height(), c.frame.height()) << c.width << "x" << c.height << " start " << start;
    }
  }
}

}  // namespace
}  // namespace velmont::e2e
