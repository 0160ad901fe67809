#pragma once
#include <cstdint>

namespace velmont {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// The window library's named colours, as the device software uses them.
inline constexpr Rgb clSilver{192, 192, 192};
inline constexpr Rgb clYellow{255, 255, 0};
inline constexpr Rgb clLime{0, 255, 0};
inline constexpr Rgb clRed{255, 0, 0};
inline constexpr Rgb clAqua{0, 255, 255};
inline constexpr Rgb clBlue{0, 0, 255};
inline constexpr Rgb clBlack{0, 0, 0};
inline constexpr Rgb clWhite{255, 255, 255};
inline constexpr Rgb clMaroon{128, 0, 0};
// The system's button-face colour (the form's default for panels and boxes).
inline constexpr Rgb clBtnFace{240, 240, 240};
// The system's button-highlight colour (background of the plot panel).
inline constexpr Rgb clBtnHighlight{255, 255, 255};
inline constexpr Rgb ZoomPanelColour{255, 128, 64};
inline constexpr Rgb AmplitudePanelColour{255, 128, 0};

}  // namespace velmont
