#pragma once
// Fixed texts and sizes of the device formats and the window, exactly as the device software
// uses them.
#include <array>
#include <cstdint>
#include <string_view>

namespace velmont {

// --- Stream markers -----------------------------------------------------------------------
inline constexpr std::uint8_t DataMarker = 0x80;
inline constexpr std::uint8_t SecondMarker = 0x9F;  // a data block that carries the second mark
inline constexpr std::uint8_t GpsMarker = 0xA0;
inline constexpr std::uint8_t ShiftMarker = 0xB0;
inline constexpr std::uint8_t EndStampMarker = 0xE0;
inline constexpr std::uint8_t EndMarker = 0xEF;
inline constexpr std::uint8_t HeaderMarker = 0xF0;
inline constexpr std::uint8_t BootTextMarker = 0xF8;

// --- Sizes ----------------------------------------------------------------------------------
inline constexpr int SampleBufferCapacity = 76800;
inline constexpr int StreamBufferInitialSize = 400000;  // grows as needed, never cut
inline constexpr int MoveBufferInitialSize = 60000;     // grows as needed, never cut
inline constexpr int HeaderCapacity = 512;
inline constexpr int MaxChannels = 6;
inline constexpr int GpsBlockLength = 76;      // characters of a GPS block while recording
inline constexpr int GpsBlockReadLength = 70;  // characters taken when not recording
inline constexpr int BootLineLimit = 255;
// The boot memo keeps the device's last lines only: a device that sends boot text at line rate
// would otherwise grow it without bound.
inline constexpr int BootMemoLineLimit = 10000;
inline constexpr int ConfigLineCapacity = 20;

// --- Header record --------------------------------------------------------------------------
inline constexpr std::string_view HeaderPrefix = "HALD_V=V0.0xxx;DEV_NO=000;E_NAME=N/A;";
inline constexpr std::string_view SettingsTemplate =
    "P_AMPL=1;CH_NUM=3;S_RATE=100;D_FILT=31;C_MODE=0;A_CHOP=1;F_TIME=30;GPS_TI=5;GPS_OF=0;A_FILT=0;"
    "A_PHAS=0;GPS_ON=0;ACQ_ON=0;PLL_XO=0;V_TCXO=0;GPS_PO=N/A;S_TIME=11:11:00;S_DATE=11/11/11;D_VOLT=0;"
    "E_VOLT=0;B_VOLT=0;DAT_NO=000";
inline constexpr std::string_view StampTail =
    "S_TIME=11:11:00;S_DATE=11/11/11;D_VOLT=0;E_VOLT=0;B_VOLT=0;DAT_NO=000";
inline constexpr std::array<std::string_view, 16> HeaderKeyTable = {
    "P_AMPL=", "CH_NUM=", "S_RATE=", "D_FILT=", "C_MODE=", "A_CHOP=", "F_TIME=", "GPS_TI=",
    "GPS_OF=", "A_FILT=", "A_PHAS=", "GPS_ON=", "ACQ_ON=", "PLL_XO=", "V_TCXO=", "GPS_PO="};

// --- GPS and stamps -------------------------------------------------------------------------
inline constexpr std::string_view GpsPlaceholderText =
    ">RPV00015+5200000+0130000000000012;*79<>RTM0000005101111201115107100000;*61<";
inline constexpr std::string_view EndStampTemplate =
    "E_TIME=00:00:00;E_DATE=00/00/00;D_VOLT=0;E_VOLT=0;DUMMY";

// --- Files ----------------------------------------------------------------------------------
inline constexpr std::string_view RecordingFileName = "streamdat.bin";
inline constexpr std::string_view ErrorFileName = "error.csv";
inline constexpr std::string_view ShiftFileName = "shift.csv";
inline constexpr std::string_view ConfigFileName = "config.txt";

// --- Status texts ---------------------------------------------------------------------------
inline constexpr std::string_view StatusWaiting = "  waiting for VORN... ";
inline constexpr std::string_view StatusConnected = "  Connected to VORN ... ";
inline constexpr std::string_view StatusHeaderReceived = " VORN Header received ";
inline constexpr std::string_view StatusCheckPort = "  Check Port No.";
inline constexpr std::string_view StatusScanning = "     Scanning Ports...   WAIT ";
inline constexpr std::string_view StatusConfigMissing = " Ext. Header File missed; Screen Params loaded ";
inline constexpr std::string_view GpsBlockErrorLine = "GPS Block error";

// --- Signal constants -----------------------------------------------------------------------
inline constexpr double FullRangeCounts = 16777216.0;
inline constexpr double DbPerBit = 6.02;
inline constexpr double VoltsPerCount = 2.4414e-7;

// --- Fixed pauses (ms) ----------------------------------------------------------------------
inline constexpr int HeaderPauseMs = 1000;
inline constexpr int ConfigMissingPauseMs = 2000;

}  // namespace velmont
