#include "Checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "ScreenBuffer.h"

namespace velmont {

namespace {

// The instants the checks cover: the screen's ScreenSeconds x SampleRate, but never more than this
// screen has written (a zoom step may close a screen early, and the rest of the buffer holds values
// of earlier screens) nor more than the buffer holds.
std::int64_t InstantsInScreen(const AcquisitionState& s) {
  const int channels = ChannelsInUse(s);
  const std::int64_t screen =
      static_cast<std::int64_t>(std::max(s.ScreenSeconds, 0)) * std::max(s.SampleRate, 0);
  const std::int64_t written = std::clamp(s.SampleWritePos, 0, SampleBufferCapacity) / channels;
  return std::min(screen, written);
}

double VoltsOf(long double counts, std::int32_t gain) {
  return static_cast<double>(counts * VoltsPerCount / gain);
}

}  // namespace

std::pair<double, std::string> ScaleToVoltUnit(double volts) {
  if (std::fabs(volts) >= 1.0) return {volts, " V"};
  const double millivolts = volts * 1000.0;
  if (std::fabs(millivolts) >= 1.0) return {millivolts, " mV"};
  const double microvolts = millivolts * 1000.0;
  return {microvolts, " uV"};
}

// The value goes to 18 significant digits first (as the extended conversion does), and that digit
// string is rounded to `decimals`, a half away from zero. std::to_chars ignores the C locale, so
// the separator is "." whatever the system's settings.
std::string FormatFixed(double value, int decimals, int width) {
  decimals = std::clamp(decimals, 0, 18);
  std::string text;
  if (!std::isfinite(value)) {
    text = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  } else {
    const bool negative = std::signbit(value) && value != 0.0;
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 17);
    // buffer: d.ddddddddddddddddde[+-]xx, not terminated: the exponent is read up to result.ptr only
    // (whatever lies behind it in the buffer is not part of the number).
    std::string mantissa;
    const char* p = buffer;
    for (; p < result.ptr && *p != 'e'; ++p)
      if (*p != '.') mantissa += *p;
    const char* digits = p + 1;
    if (digits < result.ptr && *digits == '+') ++digits;  // from_chars takes no plus sign
    int exponent = 0;
    std::from_chars(digits, result.ptr, exponent);
    // digits[k] is the decimal digit of weight 10^(exponent - k); pad so that the integer part and
    // `decimals` + 1 fraction digits exist.
    int pointIndex = exponent + 1;  // number of digits before the decimal point
    if (pointIndex < 1) {
      mantissa.insert(0, static_cast<std::size_t>(1 - pointIndex), '0');
      pointIndex = 1;
    }
    const std::size_t needed = static_cast<std::size_t>(pointIndex + decimals + 1);
    if (mantissa.size() < needed) mantissa.append(needed - mantissa.size(), '0');
    std::string kept = mantissa.substr(0, static_cast<std::size_t>(pointIndex + decimals));
    if (mantissa[static_cast<std::size_t>(pointIndex + decimals)] >= '5') {
      int k = static_cast<int>(kept.size()) - 1;
      for (; k >= 0 && kept[static_cast<std::size_t>(k)] == '9'; --k) kept[static_cast<std::size_t>(k)] = '0';
      if (k >= 0)
        ++kept[static_cast<std::size_t>(k)];
      else {
        kept.insert(0, 1, '1');
        ++pointIndex;
      }
    }
    std::string integerPart = kept.substr(0, static_cast<std::size_t>(pointIndex));
    const std::size_t firstNonZero = integerPart.find_first_not_of('0');
    integerPart = firstNonZero == std::string::npos ? "0" : integerPart.substr(firstNonZero);
    text = integerPart;
    if (decimals > 0) {
      text += '.';
      text.append(kept, static_cast<std::size_t>(pointIndex));
    }
    if (negative && text.find_first_not_of("0.") != std::string::npos) text.insert(0, 1, '-');
  }
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

namespace {

// The sums of squares in extended precision, one addition after the other: the reference for the
// exact integer sums below, and the way when those would not be exact.
long double ExtendedSumOfSquares(const AcquisitionState& s, int channel, std::int64_t n) {
  long double sumOfSquares = 0.0L;
  for (std::int64_t t = 0; t < n; ++t) {
    const long double deviation = static_cast<double>(
        static_cast<std::int64_t>(s.SampleBuffer[SamplePosition(s, t, channel)]) - s.ChannelOffset[channel]);
    sumOfSquares += deviation * deviation;
  }
  return sumOfSquares;
}

// One pass over `instants` instants of Channels channels: the extremes and the sums of the squared
// deviations from the offsets, in 64-bit integers (they wrap when they overflow; the caller only
// uses sums it knows fit). The channel count is a constant so the compiler keeps every
// accumulator in a register.
template <std::size_t Channels>
void MeasureInstants(const std::int32_t* samples, std::int64_t instants, const ChannelArray& offsets,
                     ScreenStats& stats, std::array<std::uint64_t, MaxChannels + 1>& sums) {
  std::array<std::int32_t, Channels> largest{}, smallest{};
  std::array<std::int64_t, Channels> offset{};
  std::array<std::uint64_t, Channels> sum{};
  for (std::size_t c = 0; c < Channels; ++c) {
    largest[c] = smallest[c] = samples[c];
    offset[c] = offsets.Entries[c + 1];
  }
  for (std::int64_t t = 0; t < instants; ++t, samples += Channels) {
    for (std::size_t c = 0; c < Channels; ++c) {
      const std::int32_t value = samples[c];
      largest[c] = std::max(largest[c], value);
      smallest[c] = std::min(smallest[c], value);
      const std::int64_t deviation = value - offset[c];
      const auto magnitude = static_cast<std::uint64_t>(deviation < 0 ? -deviation : deviation);
      sum[c] += magnitude * magnitude;
    }
  }
  for (std::size_t c = 0; c < Channels; ++c) {
    stats.largest.Entries[c + 1] = largest[c];
    stats.smallest.Entries[c + 1] = smallest[c];
    sums[c + 1] = sum[c];
  }
}

// True when no partial sum of `instants` squares of deviations up to `largestDeviation` can reach
// the integers long double holds exactly (nor wrap 64 bits): the integer sum is then the sum the
// additions in extended precision give, bit for bit.
bool IntegerSumIsExact(std::uint64_t largestDeviation, std::int64_t instants) {
  constexpr int Digits = std::numeric_limits<long double>::digits;
  constexpr std::uint64_t ExactLimit =
      Digits >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << Digits) - 1;
  if (instants <= 0 || largestDeviation == 0) return true;
  if (largestDeviation > std::numeric_limits<std::uint32_t>::max()) return false;
  return largestDeviation * largestDeviation <= ExactLimit / static_cast<std::uint64_t>(instants);
}

}  // namespace

ScreenStats MeasureScreen(const AcquisitionState& s) {
  ScreenStats stats;
  const int channels = ChannelsInUse(s);
  stats.instants = InstantsInScreen(s);
  // The extremes look at the first instant even of an empty screen.
  const std::int64_t measured = std::max<std::int64_t>(stats.instants, 1);
  std::array<std::uint64_t, MaxChannels + 1> sums{};
  const std::int32_t* const samples = s.SampleBuffer.data();
  switch (channels) {
    case 1:
      MeasureInstants<1>(samples, measured, s.ChannelOffset, stats, sums);
      break;
    case 2:
      MeasureInstants<2>(samples, measured, s.ChannelOffset, stats, sums);
      break;
    case 3:
      MeasureInstants<3>(samples, measured, s.ChannelOffset, stats, sums);
      break;
    case 4:
      MeasureInstants<4>(samples, measured, s.ChannelOffset, stats, sums);
      break;
    case 5:
      MeasureInstants<5>(samples, measured, s.ChannelOffset, stats, sums);
      break;
    default:
      MeasureInstants<MaxChannels>(samples, measured, s.ChannelOffset, stats, sums);
      break;
  }
  if (stats.instants < 2) return stats;  // no scatter is taken
  for (int i = 1; i <= channels; ++i) {
    const std::int64_t offset = s.ChannelOffset[i];
    const auto largestDeviation = static_cast<std::uint64_t>(
        std::max(std::int64_t{stats.largest[i]} - offset, offset - std::int64_t{stats.smallest[i]}));
    stats.sumOfSquares[static_cast<std::size_t>(i)] =
        IntegerSumIsExact(largestDeviation, stats.instants)
            ? static_cast<long double>(sums[static_cast<std::size_t>(i)])
            : ExtendedSumOfSquares(s, i, stats.instants);
  }
  return stats;
}

void NoiseCheck(AcquisitionState& s, View& v) {
  NoiseCheck(s, v, MeasureScreen(s));
}

void SignalCheck(AcquisitionState& s, View& v) {
  SignalCheck(s, v, MeasureScreen(s));
}

void NoiseCheck(AcquisitionState& s, View& v, const ScreenStats& stats) {
  const int channels = ChannelsInUse(s);
  const std::int64_t n = stats.instants;
  for (int i = 1; i <= channels; ++i) {
    // A screen of one instant has no scatter to speak of: its noise label keeps its caption.
    if (n >= 2) {
      const long double sigma = std::sqrt(stats.sumOfSquares[static_cast<std::size_t>(i)] / (n - 1));
      if (sigma > 0) {
        const double dB = static_cast<double>(20.0L * std::log10(FullRangeCounts / sigma));
        const double bits = dB / DbPerBit;
        v.SetText(NoiseLabel(i), FormatFixed(bits, 2, 6) + " bits |" + FormatFixed(dB, 2, 7) + " dB");
      }
    }
    if (s.ResetOffset || s.FirstScreen) {
      const auto [value, unit] = ScaleToVoltUnit(VoltsOf(s.ChannelOffset[i], s.Gain));
      v.SetText(OffsetLabel(i), FormatFixed(value, 2, 6) + unit);
    }
  }
}

void SignalCheck(AcquisitionState& s, View& v, const ScreenStats& stats) {
  const int channels = ChannelsInUse(s);
  for (int i = 1; i <= channels; ++i) {
    const std::int64_t peakToPeak = static_cast<std::int64_t>(stats.largest[i]) - stats.smallest[i];
    const double volts = std::fabs(VoltsOf(peakToPeak, s.Gain));
    const auto [value, unit] = ScaleToVoltUnit(volts);
    // The decimals follow the unrounded value: 9.9999744 mV keeps 4 and reads "10.0000 mV".
    const int decimals = value >= 100 ? 2 : (value >= 10 ? 3 : 4);
    v.SetText(VoltLabel(i), FormatFixed(value, decimals, 6) + unit);
  }
}

}  // namespace velmont
