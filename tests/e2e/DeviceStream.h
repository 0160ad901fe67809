#pragma once
// A small VORN device stream for the end-to-end tests: boot text, a header block, then per second
// a 0x9F data block, a GPS block, a time-shift block and SampleRate - 1 plain 0x80 data blocks
// (three channels, 7-bit payload bytes). With withFault, second 1 carries one data block cut one
// byte short.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velmont::e2e {

using Bytes = std::vector<std::uint8_t>;

inline void Append(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// The two checksums are the XOR of '>' and the characters they cover (2-36 and 41-73, 1-based).
inline std::string GpsBlockText(int hour, int minute, int second, int day, int month, int year) {
  const int leap = 18;
  const int secondsOfDay = (hour * 3600 + minute * 60 + second + leap) % 86400;
  char first[40];
  std::snprintf(first, sizeof first, ">RPV%05d+5200000+0130000000000012;*", secondsOfDay);
  char rtmHead[40];
  std::snprintf(rtmHead, sizeof rtmHead, ">RTM%02d%02d%02d510%02d%02d%04d%02d107100000;*", hour, minute,
                second, day, month, year, leap);
  auto checksum = [](const std::string& s, std::size_t from, std::size_t to) {
    unsigned x = 0x3E;
    for (std::size_t i = from; i <= to; ++i) x ^= static_cast<unsigned char>(s[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", x);
    return std::string(hex);
  };
  std::string text = first;
  text += checksum(text, 1, 35) + "<";
  std::string rtm = rtmHead;
  text += rtm;
  text += checksum(text, 40, 72) + "<";
  return text;  // 76 characters
}

struct DeviceStream {
  Bytes bytes;
  std::string headerText;      // the header record as the device sends it
  std::size_t bodyOffset = 0;  // where the bytes after the header block begin
  int seconds = 0;
};

inline DeviceStream BuildDeviceStream(int seconds, int sampleRate = 100, bool withFault = true) {
  DeviceStream d;
  d.seconds = seconds;
  d.headerText =
      "HALD_V=V1.2;DEV_NO=123;E_NAME=E2E;P_AMPL=16;CH_NUM=3;S_RATE=" + std::to_string(sampleRate) +
      ";D_FILT=31;C_MODE=0;A_CHOP=1;F_TIME=30;GPS_TI=5;GPS_OF=0;A_FILT=0;A_PHAS=0;GPS_ON=1;ACQ_ON=1;"
      "PLL_XO=0;V_TCXO=0;GPS_PO=N/A;S_TIME=11:11:00;S_DATE=11/11/11;D_VOLT=0;E_VOLT=0;B_VOLT=0;DAT_NO=000";
  // Boot text: two lines, then the header.
  d.bytes.push_back(0xF8);
  Append(d.bytes, "xReady\r\n");
  d.bytes.push_back(0xF0);
  Append(d.bytes, d.headerText);
  d.bodyOffset = d.bytes.size();
  std::uint32_t sample = 0;
  for (int s = 0; s < seconds; ++s) {
    for (int i = 0; i < sampleRate; ++i) {
      d.bytes.push_back(i == 0 ? 0x9F : 0x80);
      const std::uint32_t payload =
          (withFault && s == 1 && i == 50) ? 11 : 12;  // one short block: a block error
      for (std::uint32_t b = 0; b < payload; ++b)
        d.bytes.push_back(static_cast<std::uint8_t>((sample * 7 + b * 13) & 0x7F));
      ++sample;
      if (i == 0) {
        d.bytes.push_back(0xA0);
        Append(d.bytes, GpsBlockText(13, 45, 10 + s, 24, 6, 2026));
        d.bytes.push_back(0xB0);
        d.bytes.push_back(static_cast<std::uint8_t>(s & 0x7F));
        d.bytes.push_back(0x25);
      }
    }
  }
  return d;
}

// A stream from elsewhere (velmont-sim --out, a stream with faults put in): its first header block
// gives the header record and where the recorded bytes begin.
inline DeviceStream SplitAtHeader(Bytes bytes) {
  DeviceStream d;
  d.bytes = std::move(bytes);
  std::size_t at = 0;
  while (at < d.bytes.size() && d.bytes[at] != 0xF0) ++at;
  std::size_t end = at + 1;
  while (end < d.bytes.size() && d.bytes[end] < 0x80) ++end;
  if (at < d.bytes.size())
    d.headerText.assign(d.bytes.begin() + static_cast<long>(at) + 1,
                        d.bytes.begin() + static_cast<long>(end));
  d.bodyOffset = end;
  return d;
}

}  // namespace velmont::e2e
