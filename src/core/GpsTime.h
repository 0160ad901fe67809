#pragma once
#include <string>

namespace velmont {

// The time and date texts of a decoded GPS block, as the block spells them (empty before the first
// block). The same record holds the last block's time and the first time of a recording.
struct GpsTime {
  std::string SecondsOfDay;  // at most 5 characters
  std::string Hour, Minute, Second, Day, Month;
  std::string Year;  // two digits

  // "hh:mm:ss", the time shown in the window and written in the lists ("::" before the first block).
  std::string ClockText() const {
    std::string text = Hour;
    text += ':';
    text += Minute;
    text += ':';
    text += Second;
    return text;
  }
};

}  // namespace velmont
