#!/usr/bin/env python3
"""Builds the reference recordings of tests/core/test_recording.cpp from the file layout, by hand,
independently of the C++ writer. Run from this directory; the .bin files are committed."""

H1 = b"HALD_V=V1.2;DEV_NO=123;S_TIME=12:34:56;S_DATE=24/12/01;"  # as stamped before the end
H2 = b"HALD_V=V2.0;DEV_NO=77;S_RATE=200;"
H2_STAMPED = b"HALD_V=V2.0;DEV_NO=77;S_RATE=999;"
PLACEHOLDER = b">RPV00015+5200000+0130000000000012;*79<>RTM0000005101111201115107100000;*61<"
assert len(PLACEHOLDER) == 76


def block(marker, fill):
    return bytes([marker]) + bytes([fill]) * 12


def header(h):
    return b"\xF0" + h


GPS_PLACEHOLDER_BLOCK = b"\xA0" + PLACEHOLDER + b"\xB0\x00\x00"
END = b"\xEF"

# First write in the last second of a screen without any GPS block: placeholder in front.
placeholder = (header(H1) + GPS_PLACEHOLDER_BLOCK + block(0x80, 1) + block(0x9F, 2) + block(0x80, 3) + END)

# Stopped before the last second of the first screen: no placeholder; a time-shift block and a
# data block cut by STOP are recorded as received.
stopped = header(H1) + block(0x80, 1) + b"\xB0\x01\x02" + block(0x9F, 2) + b"\x80\x05\x05\x05\x05\x05" + END

# A device header block arrives after the file's first write: the bytes before it are written, then
# the new header block starts a new first write; the end rewrites the new header at its own offset.
midway = (header(H1) + block(0x80, 1) + block(0x80, 2) + block(0x9F, 3) + header(H2_STAMPED) + block(0x80, 4) +
          block(0x80, 5) + END)

for name, data in [("placeholder.bin", placeholder), ("stopped-before-last-second.bin", stopped),
                   ("device-header-midway.bin", midway)]:
    with open(name, "wb") as f:
        f.write(data)
