#pragma once
// Shared parts of the window tests: a port lister that names the test's own terminals, real
// pseudo-terminal pairs, a window built for a test, and small readers of what a control shows.
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ControlModel.h"
#include "PanelCaptions.h"
#include "PortScan.h"
#include "QtView.h"
#include "SystemClock.h"
#include "TVelmontForm.h"
#include "WindowFonts.h"

namespace velmont::test {

class ListedPorts final : public PortLister {
 public:
  explicit ListedPorts(std::vector<std::string> paths, int* calls = nullptr)
      : paths_(std::move(paths)), calls_(calls) {}
  std::vector<std::string> Candidates() const override {
    if (calls_ != nullptr) ++*calls_;
    return paths_;
  }

 private:
  std::vector<std::string> paths_;
  int* calls_;
};

// A pseudo-terminal pair: the test writes the device's bytes on the master, the window opens the
// slave by its path as its serial port.
class PtyPair {
 public:
  PtyPair() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) qFatal("openpty failed");
    path_ = name;
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    // The test's own slave descriptor stays open so that the line never hangs up between opens.
  }
  ~PtyPair() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& Path() const { return path_; }
  QString Name() const { return QString::fromStdString(path_); }
  void Write(const std::vector<std::uint8_t>& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) qFatal("write to pty master failed");
      done += static_cast<std::size_t>(n);
    }
  }
  // Another program holds the port: an exclusive lock on its own descriptor.
  void HoldExclusively() { QVERIFY2(::flock(slave_, LOCK_EX | LOCK_NB) == 0, "flock"); }
  // The device goes away: the master side closes, the slave reads end in an error.
  void HangUp() {
    ::close(master_);
    master_ = -1;
    ::close(slave_);
    slave_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

inline TimeParts FixedReading() {
  TimeParts t;
  t.Year = 2024;
  t.Month = 7;
  t.Day = 16;
  t.Hour = 12;
  t.Minute = 34;
  t.Second = 56;
  t.Millisecond = 789;
  return t;
}

// A main window on the given ports (or started on a port), with a fixed PC clock.
inline std::unique_ptr<TVelmontForm> MakeWindow(std::vector<std::string> ports = {},
                                                std::optional<QString> commandLinePort = std::nullopt,
                                                int* listerCalls = nullptr) {
  return std::make_unique<TVelmontForm>(commandLinePort,
                                        std::make_unique<ListedPorts>(std::move(ports), listerCalls),
                                        std::make_unique<FixedClock>(FixedReading()));
}

// The window as the form creates it, in the headless monitor's picture of it; the window test
// compares the two control by control, so the other tests take the created texts from here.
inline const ControlModel& CreatedModel() {
  static NullCanvas canvas;
  static const ControlModel model(canvas);
  return model;
}
inline QString Caption(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
inline QString CreatedText(Control c) {
  return QString::fromStdString(CreatedModel().Text(c));
}

inline QString Shown(TVelmontForm& w, Control c) {
  return QString::fromStdString(w.View().Text(c));
}
inline QString StatusText(TVelmontForm& w) {
  return w.Controls().StatusBar->currentMessage();
}
inline Rgb Colour(TVelmontForm& w, Control c) {
  return BackgroundOf(*w.View().Widget(c));
}
inline bool Enabled(TVelmontForm& w, Control c) {
  return w.View().Widget(c)->isEnabled();
}

inline QStringList Items(const QComboBox& box) {
  QStringList items;
  for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
  return items;
}

}  // namespace velmont::test

namespace QTest {
template <>
inline char* toString(const velmont::Rgb& c) {
  return qstrdup(QByteArray("Rgb(") + QByteArray::number(c.r) + "," + QByteArray::number(c.g) + "," +
                 QByteArray::number(c.b) + ")");
}
}  // namespace QTest
