#include "WindowMain.h"

#include "DemoLogger.h"  // before Qt: see there

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "PortScan.h"
#include "SystemClock.h"
#include "TVelmontForm.h"
#include "WindowFonts.h"

namespace velmont {

namespace {

// Qt aborts with a terse platform-plugin message when there is no display; say how to get one.
bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

void ExplainNoDisplay(bool demo) {
  const char* command = demo ? "velmont --demo" : "velmont";
  std::fprintf(stderr,
               "velmont: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
               "  Run it from a desktop session, or on a virtual display:  xvfb-run -a %s\n"
               "  (Debian: apt-get install xvfb xauth). Without any window: velmont --headless --port PORT\n",
               command);
}

// VELMONT_GRAB=FILE.png with VELMONT_GRAB_AFTER_MS=N: after N ms the window saves a picture of
// itself (and the boot window as FILE-boot.png), reports its block counts on stderr and the program
// ends (scripts/screenshot.sh; works on any
// platform, offscreen included).
void ArmWindowGrab(TVelmontForm& window) {
  const char* file = std::getenv("VELMONT_GRAB");
  if (file == nullptr || *file == '\0') return;
  const char* after = std::getenv("VELMONT_GRAB_AFTER_MS");
  const int delayMs = after != nullptr ? std::atoi(after) : 5000;
  const QString path = QString::fromLocal8Bit(file);
  QTimer::singleShot(delayMs, &window, [&window, path] {
    const bool saved = window.grab().save(path);
    std::fprintf(stderr, saved ? "velmont: window saved to %s\n" : "velmont: cannot write %s\n",
                 qPrintable(path));
    // The boot window too, once the device has shown it: FILE-boot.png beside FILE.png.
    if (window.BootForm().isVisible()) {
      QString bootPath = path;
      bootPath.insert(bootPath.endsWith(".png", Qt::CaseInsensitive) ? bootPath.size() - 4 : bootPath.size(),
                      "-boot");
      window.BootForm().grab().save(bootPath);
    }
    // What the run saw, for scripts that measure the window (scripts/bench-window.sh).
    const AcquisitionState& s = window.State();
    std::fprintf(stderr, "velmont: good blocks %d, block errors %d, sps errors %d, sec errors %d\n",
                 s.GoodBlockCount, s.BlockErrorCount, s.SpsErrorCount, s.SecErrorCount);
    window.close();
  });
}

}  // namespace

int RunWindow(int argc, char** argv, bool demo) {
  if (!HasDisplay()) {
    ExplainNoDisplay(demo);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("velmont");
  InstallFontSubstitutes();

  std::optional<QString> port;
  std::unique_ptr<DemoLogger> logger;
  if (demo) {
    logger = std::make_unique<DemoLogger>();
    const std::string error = logger->Start();
    if (!error.empty()) {
      std::fprintf(stderr, "velmont: cannot start the simulated logger: %s\n", error.c_str());
      return 1;
    }
    port = QString::fromStdString(logger->PortName());
  } else if (argc >= 2) {
    port = QString::fromLocal8Bit(argv[1]);
  }

  TVelmontForm window(port, std::make_unique<SystemPortLister>(), std::make_unique<SystemClock>());
  window.show();
  ArmWindowGrab(window);
  const int status = QApplication::exec();
  return status;
}

}  // namespace velmont
