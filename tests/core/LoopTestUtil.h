#pragma once
// Byte builders and a harness that runs a stream through the loop at a chosen chunk size and keeps
// everything the loop produced: the window writes, StreamBuffer when the stop came, the state and the
// files of the working directory.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Acquisition.h"
#include "Config.h"
#include "ControlModel.h"
#include "GpsLayout.h"
#include "RecordTestUtil.h"
#include "StreamLoop.h"

namespace velmont::testing {

inline Bytes Hex(std::string_view hex) {
  Bytes out;
  int nibbles = 0, value = 0;
  for (char ch : hex) {
    int d;
    if (ch >= '0' && ch <= '9')
      d = ch - '0';
    else if (ch >= 'A' && ch <= 'F')
      d = ch - 'A' + 10;
    else if (ch >= 'a' && ch <= 'f')
      d = ch - 'a' + 10;
    else
      continue;
    value = value * 16 + d;
    if (++nibbles == 2) {
      out.push_back(static_cast<std::uint8_t>(value));
      nibbles = value = 0;
    }
  }
  return out;
}

inline Bytes Ascii(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// n payload bytes 0x01, 0x02, ... (never a marker).
inline Bytes Payload(int n, int first = 1) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>((first + i - 1) % 0x7F + 1));
  return out;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The 76 characters of a GPS block showing hh:mm:ss and the satellites (checksums are not checked).
inline std::string GpsChars(std::string_view hhmmss, std::string_view sats) {
  std::string text(GpsPlaceholderText);
  PutField(text, gps::Hour, hhmmss);  // hour, minute and second
  PutField(text, gps::Satellites, sats);
  return text;
}

struct LoopSetup {
  int channels = 3;
  int sampleRate = 100;
  int screenSeconds = 8;
  bool saveStream = true;
  bool stopAtEnd = true;
};

struct LoopOutcome {
  std::vector<std::string> events;  // ToString of every window write after Connect2Vorn
  Bytes streamBuffer;               // StreamBuffer when the stop came
  std::map<std::string, Bytes> files;
  std::unique_ptr<AcquisitionState> state = std::make_unique<AcquisitionState>();
  std::vector<std::string> memo;
  bool ended = false;
};

inline std::vector<std::string> Strings(const std::vector<ViewEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(ToString(e));
  return out;
}

// True when `wanted` occurs in `events` in this order (other events may come between).
inline bool ContainsInOrder(const std::vector<std::string>& events, const std::vector<std::string>& wanted) {
  auto at = events.begin();
  for (const auto& w : wanted) {
    at = std::find(at, events.end(), w);
    if (at == events.end()) return false;
    ++at;
  }
  return true;
}

// Feeds `input` to the loop in chunks of `chunk` bytes (0: all at once); a pause the loop asks for
// ends at once.
inline void FeedInChunks(StreamLoop& loop, const Bytes& input, std::size_t chunk) {
  const std::size_t step = chunk == 0 ? std::max<std::size_t>(input.size(), 1) : chunk;
  for (std::size_t at = 0; at < input.size(); at += step) {
    loop.Feed(input.data() + at, std::min(step, input.size() - at));
    while (loop.PauseRequestedMs() > 0) loop.Resume();
  }
}

// Runs `input` through the loop with FeedInChunks and keeps what it produced.
inline LoopOutcome RunLoop(const Bytes& input, std::size_t chunk, const LoopSetup& setup) {
  LoopOutcome out;
  TempDir dir;
  AcquisitionState& s = *out.state;
  s.WorkDir = dir.path();
  s.ChannelCount = setup.channels;
  s.SampleRate = setup.sampleRate;
  s.ScreenSeconds = setup.screenSeconds;
  NullCanvas canvas;
  ControlModel view(canvas);
  view.PresetChecked(Control::SaveStreamCheckBox, setup.saveStream);
  InitStart(s, view);
  LoadConfig(s);

  StreamLoop loop(s, view);
  loop.Connect2Vorn();
  view.SetObserver([&](const ViewEvent& e) { out.events.push_back(ToString(e)); });
  FeedInChunks(loop, input, chunk);
  out.streamBuffer.assign(s.StreamBuffer.begin(), s.StreamBuffer.begin() + s.StreamBufferLength);
  if (setup.stopAtEnd) {
    s.StopRequested = true;
    loop.Finish();
  }
  out.ended = loop.Ended();
  out.memo.assign(view.MemoLines().begin(), view.MemoLines().end());
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    out.files[entry.path().filename().string()] = ReadAll(entry.path());
  return out;
}

// The stream bytes of the finished recording: what follows its header block, up to the end stamp
// (present when a GPS block was decoded) and the end marker. Empty when nothing was recorded.
inline Bytes RecordedStream(const LoopOutcome& o) {
  for (const auto& [name, bytes] : o.files) {
    if (name == ErrorFileName || name == ShiftFileName || bytes.empty()) continue;
    const std::size_t begin = 1 + static_cast<std::size_t>(o.state->HeaderLength);
    const std::size_t tail = 1 + (o.state->GpsSeen ? 56u : 0u);
    if (bytes.size() < begin + tail) return {};
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                 bytes.end() - static_cast<std::ptrdiff_t>(tail));
  }
  return {};
}

}  // namespace velmont::testing
