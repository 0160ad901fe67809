#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "MarkerScan.h"

namespace velmont {
namespace {

// Every length up to three words, the marker at every place (or none), at every alignment, with the
// payload's highest value beside it and a second marker after it.
TEST(FindMarker, FindsTheFirstByteOf0x80OrMoreAnywhere) {
  for (const std::uint8_t marker : {std::uint8_t{0x80}, std::uint8_t{0x9F}, std::uint8_t{0xFF}}) {
    for (std::size_t align = 0; align < 8; ++align) {
      for (std::size_t count = 0; count <= 24; ++count) {
        for (std::size_t at = 0; at <= count; ++at) {  // at == count: no marker
          std::array<std::uint8_t, 40> bytes{};
          bytes.fill(0x7F);
          std::uint8_t* const p = bytes.data() + align;
          if (at < count) p[at] = marker;
          if (at + 1 < count) p[at + 1] = 0x80;
          p[count] = 0xF0;  // a marker just past the bytes looked at is not seen
          EXPECT_EQ(FindMarker(p, count), at)
              << "marker " << int{marker} << " count " << count << " align " << align;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmont
