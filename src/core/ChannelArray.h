#pragma once
// One value per channel, indexed by the channel number 1..MaxChannels as the device counts them
// (entry 0 unused). Indexing takes the channel number as it is computed, a signed int.
#include <array>
#include <cstddef>
#include <cstdint>

#include "Constants.h"

namespace velmont {

struct ChannelArray {
  using Values = std::array<std::int32_t, MaxChannels + 1>;
  using value_type = Values::value_type;
  using iterator = Values::iterator;
  using const_iterator = Values::const_iterator;

  Values Entries;

  std::int32_t& operator[](int channel) { return Entries[static_cast<std::size_t>(channel)]; }
  std::int32_t operator[](int channel) const { return Entries[static_cast<std::size_t>(channel)]; }
  iterator begin() { return Entries.begin(); }
  iterator end() { return Entries.end(); }
  const_iterator begin() const { return Entries.begin(); }
  const_iterator end() const { return Entries.end(); }
  friend bool operator==(const ChannelArray&, const ChannelArray&) = default;
};

}  // namespace velmont
