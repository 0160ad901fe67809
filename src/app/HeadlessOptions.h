#pragma once
// The command line of `velmont --headless`: the port, the settings (as the window's boxes would
// hold them at START) and the run's outputs.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TimeParts.h"

namespace velmont {

struct HeadlessOptions {
  std::string port;
  std::vector<std::string> morePorts;  // further recordings converted one after the other
  // Setting boxes: the text the user would type, and its value.
  std::string baudText = "460800";
  std::string channelsText = "3";
  std::string rateText = "100";
  std::string gainText = "16";
  int baud = 460800;
  int channels = 3;
  int rate = 100;
  int gain = 16;
  bool saveStream = false;
  bool saveErrors = false;
  bool saveShift = false;
  bool extHeader = false;
  bool highPass = false;
  bool resetOffset = true;
  bool autoScale = false;
  int screenSeconds = 8;
  std::string dir = ".";
  std::optional<TimeParts> startTime;
  bool events = false;
  std::string plotFile;  // empty: no plot image
  int plotWidth = 990;
  int plotHeight = 542;
  std::string mseedDir;  // empty: no miniSEED archive
  // The miniSEED options as given ("NET", "XX"), applied over station.txt in this order.
  std::vector<std::pair<std::string, std::string>> exportKeys;
};

struct ParsedHeadless {
  std::optional<HeadlessOptions> options;
  std::string error;  // why the arguments were refused
};

// args are the program's arguments after the program name; "--headless" may stand anywhere.
ParsedHeadless ParseHeadlessOptions(const std::vector<std::string>& args);

extern const char* const HeadlessUsage;

}  // namespace velmont
