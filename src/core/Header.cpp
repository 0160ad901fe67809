// The header record: pairs of a six-character key, "=" and a value, each closed by ";".
// A received record is read at fixed positions after each key (p = first character of the key):
//   CH_NUM  1 character at p+7
//   P_AMPL  3 characters when p+10 holds ";", else 2 when p+9 does, else 1
//   S_RATE  4 characters when p+11 holds ";", else 2 when p+9 does, else 3
//   DEV_NO  5 characters when p+12 holds ";", else 4 when p+11 does, else 3 (kept as text)
//   HALD_V  up to the first ";", at most 31 characters (kept as text)
#include "Header.h"

#include <algorithm>

#include "TextToInt.h"

namespace velmont {
namespace {

constexpr std::size_t KeyWidth = 7;  // the key with its "="
constexpr std::size_t FirmwareVersionWidth = 31;
constexpr std::int32_t MaxSampleRate = 4000;  // the highest rate the device offers

// The character at 0-based index i; a position past the end of the text never holds ";".
bool SemicolonAt(std::string_view text, std::size_t i) {
  return i < text.size() && text[i] == ';';
}

// Index of the value of key's first occurrence, or npos when the record lacks the key.
std::size_t ValueStart(std::string_view text, std::string_view key) {
  const auto p = text.find(key);
  return p == std::string_view::npos ? p : p + KeyWidth;
}

std::string ValueText(std::string_view text, std::size_t start, std::size_t length) {
  if (start >= text.size()) return {};
  return std::string(text.substr(start, length));
}

void CopyTextToBytes(AcquisitionState& s) {
  s.HeaderLength = static_cast<std::int32_t>(s.HeaderText.size());
  std::copy(s.HeaderText.begin(), s.HeaderText.end(), s.HeaderBytes.begin());
}

// Replaces the value of key (up to its ";") in a settings record.
void ReplaceValue(std::string& record, std::string_view key, std::int32_t value) {
  const auto start = record.find(key) + key.size();
  const auto end = record.find(';', start);
  record.replace(start, end - start, std::to_string(value));
}

std::string NotSupported(std::string_view what, std::int32_t given, std::int32_t used) {
  return std::string(what) + " " + std::to_string(given) + " not supported: " + std::to_string(used) +
         " used";
}

}  // namespace

std::int32_t PayloadLengthFor(std::int32_t channels) {
  return 4 * std::clamp(channels, 1, MaxChannels);
}

void ParseHeader(AcquisitionState& s) {
  s.HeaderLength = std::clamp(s.HeaderLength, 0, HeaderCapacity);
  s.HeaderText.assign(s.HeaderBytes.begin(), s.HeaderBytes.begin() + s.HeaderLength);
  const std::string_view text = s.HeaderText;

  // A record that lacks a key leaves that value as it was (the fixed positions would be undefined).
  if (const auto v = ValueStart(text, "CH_NUM="); v != std::string_view::npos) {
    s.ChannelCount = TextToInt(ValueText(text, v, 1));
  }
  if (const auto v = ValueStart(text, "P_AMPL="); v != std::string_view::npos) {
    const std::size_t length = SemicolonAt(text, v + 3) ? 3 : SemicolonAt(text, v + 2) ? 2 : 1;
    s.Gain = TextToInt(ValueText(text, v, length));
  }
  if (const auto v = ValueStart(text, "S_RATE="); v != std::string_view::npos) {
    const std::size_t length = SemicolonAt(text, v + 4) ? 4 : SemicolonAt(text, v + 2) ? 2 : 3;
    s.SampleRate = TextToInt(ValueText(text, v, length));
  }
  if (const auto v = ValueStart(text, "DEV_NO="); v != std::string_view::npos) {
    const std::size_t length = SemicolonAt(text, v + 5) ? 5 : SemicolonAt(text, v + 4) ? 4 : 3;
    s.DeviceNumber = ValueText(text, v, length);
  }
  if (const auto v = ValueStart(text, "HALD_V="); v != std::string_view::npos) {
    std::string version = ValueText(text, v, FirmwareVersionWidth);
    version.resize(std::min(version.size(), version.find(';')));
    s.FirmwareVersion = version;
  }
  s.BlockPayloadLength = PayloadLengthFor(s.ChannelCount);
}

void BuildHeaderFromConfig(AcquisitionState& s) {
  // A record built from long configuration lines could outgrow HeaderBytes. The stamp tail must
  // stay whole (the start stamp is written into it), so a pair that would not fit in front of it
  // is left out of the record; the numeric keys still set their values.
  const std::size_t room = HeaderCapacity - StampTail.size();
  std::string record(HeaderPrefix);
  auto append = [&](std::string pair) {
    pair += ';';
    if (record.size() + pair.size() <= room) record += pair;
  };
  const auto lineCount =
      std::min(s.ConfigLines.size(), static_cast<std::size_t>(std::max(s.ConfigLineCount, 0)));
  for (std::string_view key : HeaderKeyTable) {
    bool matched = false;
    for (std::size_t i = 0; i < lineCount; ++i) {
      const std::string& line = s.ConfigLines[i];
      if (line.size() < KeyWidth || line.compare(0, KeyWidth, key) != 0) continue;
      matched = true;
      const std::string_view value = std::string_view(line).substr(KeyWidth);
      if (key == "P_AMPL=") s.Gain = TextToInt(value);
      if (key == "CH_NUM=") s.ChannelCount = TextToInt(value);
      if (key == "S_RATE=") s.SampleRate = TextToInt(value);
      append(line);
    }
    if (!matched) append(std::string(key) + (key == "GPS_PO=" ? "N/A" : "0"));
  }
  s.BlockPayloadLength = PayloadLengthFor(s.ChannelCount);
  record += StampTail;
  s.HeaderText = record;
  CopyTextToBytes(s);
}

void BuildHeaderFromSettings(AcquisitionState& s) {
  // The longest settings give well under 512 characters (three 11-character numbers at most).
  std::string settings(SettingsTemplate);
  ReplaceValue(settings, "P_AMPL=", s.Gain);
  ReplaceValue(settings, "CH_NUM=", s.ChannelCount);
  ReplaceValue(settings, "S_RATE=", s.SampleRate);
  s.HeaderText = std::string(HeaderPrefix) + settings;
  CopyTextToBytes(s);
}

std::string LimitToSupportedRange(AcquisitionState& s) {
  std::string note;
  const std::int32_t channels = std::clamp(s.ChannelCount, 1, MaxChannels);
  if (channels != s.ChannelCount) note = NotSupported("Channel count", s.ChannelCount, channels);
  const std::int32_t rate = std::clamp(s.SampleRate, 1, MaxSampleRate);
  if (rate != s.SampleRate) {
    note += (note.empty() ? "" : "; ") + NotSupported("Sample rate", s.SampleRate, rate);
  }
  s.ChannelCount = channels;
  s.SampleRate = rate;
  s.BlockPayloadLength = PayloadLengthFor(s.ChannelCount);
  return note.empty() ? note : " " + note + " ";
}

}  // namespace velmont
