#pragma once
// The fields of a GPS block's 76 characters: 1-based position and width, as the device's format
// counts them. Reading (Gps.cpp), the rewrite of a moved time (TimeArith.cpp) and the tests take the
// positions from here.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "Constants.h"
#include "FieldText.h"

namespace velmont {

struct GpsField {
  std::size_t Pos;
  std::size_t Width;
  constexpr std::size_t End() const { return Pos + Width; }  // the position after the field
};

namespace gps {
inline constexpr GpsField Tag{1, 4};             // ">RPV"; any other tag: Temperature holds a value
inline constexpr GpsField SecondsOfDay{5, 5};    // GPS seconds of the day, 0..86399
inline constexpr GpsField FirstRest{10, 25};     // further fields of the first sentence
inline constexpr GpsField FirstEnd{35, 2};       // ";*"
inline constexpr GpsField FirstChecksum{37, 2};  // hex XOR of '>' and positions 2-36
inline constexpr GpsField FirstClose{39, 1};     // "<"
inline constexpr GpsField SecondTag{40, 4};      // ">RTM"
inline constexpr GpsField Hour{44, 2};           // UTC
inline constexpr GpsField Minute{46, 2};
inline constexpr GpsField Second{48, 2};
inline constexpr GpsField SecondMid{50, 3};  // a further field
inline constexpr GpsField Day{53, 2};
inline constexpr GpsField Month{55, 2};
inline constexpr GpsField Century{57, 2};  // not taken
inline constexpr GpsField Year{59, 2};
inline constexpr GpsField LeapSeconds{61, 2};  // GPS-UTC
inline constexpr GpsField BeforeSatellites{63, 1};
inline constexpr GpsField Satellites{64, 2};
inline constexpr GpsField SecondRest{66, 6};      // further fields
inline constexpr GpsField SecondEnd{72, 2};       // ";*"
inline constexpr GpsField SecondChecksum{74, 2};  // hex XOR of '>' and positions 41-73
inline constexpr GpsField SecondClose{76, 1};     // "<"

// Read in place of the fields above when the tag is not ">RPV", or as a check.
inline constexpr GpsField Temperature{5, 5};
inline constexpr GpsField SecondTagChecked{42, 2};  // "TM" of ">RTM"

inline constexpr std::array<GpsField, 22> InOrder = {
    Tag,        SecondsOfDay, FirstRest,      FirstEnd,    FirstChecksum,    FirstClose,
    SecondTag,  Hour,         Minute,         Second,      SecondMid,        Day,
    Month,      Century,      Year,           LeapSeconds, BeforeSatellites, Satellites,
    SecondRest, SecondEnd,    SecondChecksum, SecondClose};

// Each field starts where the one before it ends, and the last one ends the block.
constexpr bool FieldsTileTheBlock() {
  std::size_t next = 1;
  for (const GpsField& f : InOrder) {
    if (f.Pos != next || f.Width == 0) return false;
    next = f.End();
  }
  return next == GpsBlockLength + 1;
}
static_assert(FieldsTileTheBlock(), "the GPS block's fields must follow each other and end at 76");
}  // namespace gps

// The field's characters of text (those that exist when text is shorter).
inline std::string FieldAt(std::string_view text, GpsField f) {
  return FieldAt(text, f.Pos, f.Width);
}

// Writes value over the field (value has the field's width).
inline void PutField(std::string& text, GpsField f, std::string_view value) {
  text.replace(f.Pos - 1, value.size(), value);
}

}  // namespace velmont
