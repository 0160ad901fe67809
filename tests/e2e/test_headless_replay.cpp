// The headless monitor on a replayed input: a regular file, a FIFO and standard input give the
// same recording, lists and control writes as the engine fed the whole stream; the end of the
// input acts as STOP.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <fstream>
#include <thread>

#include "DeviceStream.h"
#include "E2eSupport.h"
#include "RecordingChecks.h"

namespace velmont::e2e {
namespace {

enum class Input { File, Fifo, Stdin };

class HeadlessReplay : public ::testing::TestWithParam<Input> {};

TEST_P(HeadlessReplay, EndOfInputStopsWithTheRecordingOfTheWholeStream) {
  const DeviceStream d = BuildDeviceStream(10);
  const ReplayDirs dirs(d.bytes);
  const TempDir& tmp = dirs.tmp;
  const auto &run = dirs.run, &ref = dirs.ref, &streamFile = dirs.stream;

  int status = -1;
  std::string out, err;
  switch (GetParam()) {
    case Input::File: {
      Child child(HeadlessArgs(streamFile.string(), run), tmp.Path());
      status = child.Wait();
      out = child.Stdout();
      err = child.Stderr();
      break;
    }
    case Input::Stdin: {
      Child child(HeadlessArgs("-", run), tmp.Path(), streamFile);
      status = child.Wait();
      out = child.Stdout();
      err = child.Stderr();
      break;
    }
    case Input::Fifo: {
      const auto fifo = tmp.Path() / "device.fifo";
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      Child child(HeadlessArgs(fifo.string(), run), tmp.Path());
      {
        // The writer comes after the monitor and sends in small pieces: the monitor waits for it.
        std::ofstream writer(fifo, std::ios::binary);
        for (std::size_t at = 0; at < d.bytes.size(); at += 1000) {
          const std::size_t n = std::min<std::size_t>(1000, d.bytes.size() - at);
          writer.write(reinterpret_cast<const char*>(d.bytes.data() + at), static_cast<std::streamsize>(n));
          writer.flush();
        }
      }
      status = child.Wait();
      out = child.Stdout();
      err = child.Stderr();
      break;
    }
  }
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err, "");

  const auto files = ReadDirectory(run);
  ExpectRecordingOf(d, files);
  const std::vector<std::string> events = RunEngineOnStream(d.bytes, ref);
  EXPECT_EQ(files, ReadDirectory(ref));
  EXPECT_EQ(Lines(out), events);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HeadlessReplay, ::testing::Values(Input::File, Input::Fifo, Input::Stdin),
                         [](const auto& param) {
                           switch (param.param) {
                             case Input::File:
                               return "RegularFile";
                             case Input::Fifo:
                               return "Fifo";
                             case Input::Stdin:
                               return "StandardInput";
                           }
                           return "";
                         });

// "Ext. Header" without a config.txt: the red report, and a replay goes on without the 2000 ms
// pause and loses nothing.
TEST(HeadlessExtHeader, AMissingConfigFileIsReportedAndTheReplayGoesOn) {
  const DeviceStream d = BuildDeviceStream(10);
  TempDir tmp;
  const auto run = tmp.Path() / "run";
  std::filesystem::create_directories(run);
  const auto streamFile = tmp.Path() / "stream.bin";
  WriteFile(streamFile, d.bytes);
  std::vector<std::string> args = HeadlessArgs(streamFile.string(), run);
  args.push_back("--ext-header");
  Child child(args, tmp.Path());
  EXPECT_EQ(child.Wait(), 0) << child.Stderr();
  const auto events = Lines(child.Stdout());
  const std::vector<std::string> report = {
      R"({"control": "LoadExtCheckBox", "checked": false})",
      R"({"control": "LoadExtCheckBox", "colour": "#FF0000"})",
      R"({"control": "StatusBar", "colour": "#FF0000"})",
      R"({"control": "StatusBar", "text": " Ext. Header File missed; Screen Params loaded "})"};
  EXPECT_NE(std::search(events.begin(), events.end(), report.begin(), report.end()), events.end());
  ExpectRecordingOf(d, ReadDirectory(run));
}

// --plot writes the plot area of the size asked for, with what the run drew on it.
TEST(HeadlessPlot, WritesThePlotImageAtTheEnd) {
  const DeviceStream d = BuildDeviceStream(10);
  TempDir tmp;
  const auto streamFile = tmp.Path() / "stream.bin";
  WriteFile(streamFile, d.bytes);
  const auto png = tmp.Path() / "plot.png";
  Child child({VELMONT_EXE, "--headless", "--port", streamFile.string(), "--dir", tmp.Path().string(),
               "--plot", png.string(), "--plot-size", "400x300"},
              tmp.Path());
  ASSERT_EQ(child.Wait(), 0) << child.Stderr();
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png.string())));
  EXPECT_EQ(image.size(), QSize(400, 300));
  // Something was drawn: the image is not a blank sheet.
  int colours = 0;
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height() && colours == 0; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != first) {
        colours = 1;
        break;
      }
  EXPECT_EQ(colours, 1);
}

TEST(HeadlessPlot, AnImageThatCannotBeWrittenFails) {
  TempDir tmp;
  const auto streamFile = tmp.Path() / "stream.bin";
  WriteFile(streamFile, BuildDeviceStream(1).bytes);
  Child child({VELMONT_EXE, "--headless", "--port", streamFile.string(), "--dir", tmp.Path().string(),
               "--plot", (tmp.Path() / "no-such-dir" / "plot.png").string()},
              tmp.Path());
  EXPECT_NE(child.Wait(), 0);
  EXPECT_EQ(Lines(child.Stderr()).size(), 1u) << child.Stderr();
}

}  // namespace
}  // namespace velmont::e2e
