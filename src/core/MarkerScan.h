#pragma once
// Finding the next marker (a byte of 0x80 or more) in received bytes, eight bytes at a time:
// a data block's payload is looked through for the marker that ends it.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmont {

// The index of the first byte of 0x80 or more in [bytes, bytes + count), or count when none is.
inline std::size_t FindMarker(const std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t HighBits = 0x8080808080808080u;
    for (; i + 8 <= count; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      // The lowest set high bit belongs to the first marker: the first byte is the lowest one.
      if (const std::uint64_t high = word & HighBits; high != 0)
        return i + static_cast<std::size_t>(std::countr_zero(high)) / 8;
    }
  }
  for (; i < count; ++i)
    if (bytes[i] >= 0x80) return i;
  return count;
}

}  // namespace velmont
