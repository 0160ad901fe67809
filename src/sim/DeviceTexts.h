#pragma once
// The texts the device sends after power-up: its boot messages and its header record.
#include <cstdint>
#include <string>
#include <vector>

#include "SimConfig.h"

namespace velmont::sim {

// The header record in the device's key order, every pair closed by ";". S_TIME and S_DATE carry
// the UTC time and date ("hh:mm:ss", "YY/MM/DD") of the GPS second startGpsSeconds.
std::string BuildHeaderRecord(const SimConfig& config, std::int64_t startGpsSeconds);

// The boot messages, one text per line (7-bit, no CR).
std::vector<std::string> BootLines(const SimConfig& config);

// Appends a header block: 0xF0 and the record.
void AppendHeaderBlock(std::vector<std::uint8_t>& out, const std::string& record);
// Appends a boot text block: 0xF8, a line-kind character that the monitor does not show, the text,
// CR LF.
void AppendBootBlock(std::vector<std::uint8_t>& out, const std::string& line);

}  // namespace velmont::sim
