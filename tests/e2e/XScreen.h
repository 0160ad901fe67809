#pragma once
// A real X server for the window tests: Xvfb on a free display (it picks the number itself), with
// openbox as the window manager when asked, and the screen read back from the server's framebuffer
// by ImageMagick's `import`. Everything is stopped when the object goes.
#include <sys/types.h>

#include <QImage>
#include <string>
#include <vector>

namespace velmont::e2e {

class XScreen {
 public:
  // Throws std::runtime_error when the server or the window manager does not come up in time.
  XScreen(int width, int height, bool windowManager);
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;

  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }
  // The whole screen as the X server holds it (a null image when it cannot be read).
  QImage Capture() const;
  // Runs an X client (xdotool, xprop, ...) on this display; returns its standard output.
  std::string Run(const std::string& command) const;

 private:
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  std::string display_;
};

// Starts a program found on PATH with standard output and error discarded; returns its id.
pid_t SpawnQuiet(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});
void StopProcess(pid_t& pid);

// Pixels of exactly this colour inside `area` of the image.
int CountColour(const QImage& image, QRgb colour, const QRect& area);

}  // namespace velmont::e2e
