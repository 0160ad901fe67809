#pragma once
// The simulated logger's whole stream through the window over a pseudo-terminal: START, the
// stream in pieces the line's buffer takes, STOP once every complete block is decoded. Include it
// before Qt's headers (the simulator has a field named "signals").
#include "StreamGenerator.h"

#include <QSignalSpy>
#include <QtTest>

#include "GuiTestSupport.h"

namespace velmont::test {

// Three channels at 100 samples/s of device 017 from 2024-07-16 12:00:00 GPS, 12 s unless told.
inline sim::SimConfig DeviceConfig(int seconds = 12) {
  sim::SimConfig config;
  config.channels = 3;
  config.sampleRate = 100;
  config.deviceNumber = "017";
  config.seconds = seconds;
  config.startGpsSeconds = sim::GpsSecondsFromCivil(2024, 7, 16, 12, 0, 0) + config.leapSeconds;
  return config;
}

// Runs the device's whole stream through the window and stops it; sentInstants counts the samples
// of one channel that were sent.
inline void RunDevice(TVelmontForm& window, PtyPair& port, sim::StreamGenerator& device,
                      std::int32_t* sentInstants) {
  QSignalSpy finished(&window, &TVelmontForm::acquisitionFinished);
  window.StartPanelClick();
  std::vector<std::uint8_t> bytes;
  device.Preamble(bytes);
  sim::SecondTruth truth;
  *sentInstants = 0;
  while (device.AppendSecond(bytes, &truth))
    *sentInstants += static_cast<std::int32_t>(truth.instants.size());
  // In pieces the line's buffer takes, the window reading between them.
  for (std::size_t at = 0; at < bytes.size(); at += 2048) {
    port.Write(std::vector<std::uint8_t>(
        bytes.begin() + static_cast<std::ptrdiff_t>(at),
        bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + 2048, bytes.size()))));
    QTest::qWait(2);
  }
  // All but the last block, which no marker ends, are decoded.
  QTRY_VERIFY_WITH_TIMEOUT(window.State().GoodBlockCount >= *sentInstants - 1, 20000);
  window.StartPanelClick();  // STOP
  QVERIFY(finished.wait(5000) || finished.count() == 1);
}

}  // namespace velmont::test
