#pragma once
// What every run on BuildDeviceStream must leave, whatever way the bytes came: the recording
// renamed after the first GPS block and the device number, with the device's header in front,
// every byte after the header block, the end stamp and the end marker; the short block in
// error.csv; one shift.csv line per time-shift block.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "DeviceStream.h"
#include "E2eSupport.h"

namespace velmont::e2e {

// The layout of a finished recording of `d` whose device header came first: 0xF0 and the header,
// every byte after the header block in arrival order, the end stamp (0xE0 + 55) and 0xEF.
inline void ExpectRecordingHoldsStream(const DeviceStream& d, const Bytes& rec) {
  const std::size_t h = d.headerText.size();
  const std::size_t body = d.bytes.size() - d.bodyOffset;
  ASSERT_EQ(rec.size(), 1 + h + body + 56 + 1);
  EXPECT_EQ(rec[0], 0xF0);
  EXPECT_EQ(std::string(rec.begin() + 1, rec.begin() + 1 + static_cast<long>(h)), d.headerText);
  EXPECT_TRUE(std::equal(d.bytes.begin() + static_cast<long>(d.bodyOffset), d.bytes.end(),
                         rec.begin() + 1 + static_cast<long>(h)))
      << "the stream bytes after the header are not recorded whole and in order";
  EXPECT_EQ(rec[1 + h + body], 0xE0);
  EXPECT_EQ(rec.back(), 0xEF);
}

inline void ExpectRecordingOf(const DeviceStream& d, const std::map<std::string, Bytes>& files) {
  // MMDDhhmm.NNN of the first GPS block (24 June, 13:45) and DEV_NO=123.
  ASSERT_TRUE(files.count("06241345.123")) << "the recording was not renamed";
  EXPECT_FALSE(files.count("streamdat.bin"));
  ExpectRecordingHoldsStream(d, files.at("06241345.123"));

  ASSERT_TRUE(files.count("error.csv"));
  const std::string errors(files.at("error.csv").begin(), files.at("error.csv").end());
  EXPECT_NE(errors.find(";150;11 Bytes\r\n"), std::string::npos) << errors;

  ASSERT_TRUE(files.count("shift.csv"));
  const std::string shifts(files.at("shift.csv").begin(), files.at("shift.csv").end());
  int shiftLines = 0;
  for (const std::string& line : Lines(shifts)) shiftLines += line.find("; shift") != std::string::npos;
  EXPECT_EQ(shiftLines, d.seconds);
}

}  // namespace velmont::e2e
