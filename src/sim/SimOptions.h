#pragma once
// The command line of velmont-sim, parsed into a SimConfig and an output mode.
#include <string>
#include <vector>

#include "SimConfig.h"

namespace velmont::sim {

struct SimCommand {
  SimConfig config;
  bool toPty = false;     // --pty
  std::string outPath;    // --out FILE, "-" for standard output
  bool realtime = false;  // pace --out as the line would carry it
  bool help = false;
};

// Parses the arguments after the program name. Returns an empty text on success, else the reason
// (the caller prints it with the usage and exits with code 2). Without --start the first second is
// the current time of the system clock.
std::string ParseSimCommand(const std::vector<std::string>& args, SimCommand& command);

std::string SimUsage();

// "YYYY-MM-DD hh:mm:ss" (or with "T") as GPS seconds; false when malformed.
bool ParseGpsTime(const std::string& text, std::int64_t& gpsSeconds);

}  // namespace velmont::sim
