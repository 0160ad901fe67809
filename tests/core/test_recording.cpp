// The recording file byte for byte (against the references in tests/data/recording, built by
// make_golden.py from the layout), its final name, the lists, and the I/O check on all of them.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "Constants.h"
#include "RecordTestUtil.h"
#include "Recording.h"

namespace velmont {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::BytesOf;
using testing::ReadAll;
using testing::ReadText;
using testing::TempDir;
using testing::WriteAll;

constexpr std::string_view H1 = "HALD_V=V1.2;DEV_NO=123;S_TIME=11:11:00;S_DATE=11/11/11;";
constexpr std::string_view H1Stamped = "HALD_V=V1.2;DEV_NO=123;S_TIME=12:34:56;S_DATE=24/12/01;";
constexpr std::string_view H2 = "HALD_V=V2.0;DEV_NO=77;S_RATE=200;";
constexpr std::string_view H2Stamped = "HALD_V=V2.0;DEV_NO=77;S_RATE=999;";

Bytes Golden(const char* name) {
  const Bytes bytes = ReadAll(fs::path(VELMONT_TEST_DATA_DIR) / "recording" / name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

Bytes DataBlockBytes(std::uint8_t marker, std::uint8_t fill) {
  Bytes block(13, fill);
  block[0] = marker;
  return block;
}

class RecordingTest : public ::testing::Test {
 protected:
  RecordingTest() {
    s.WorkDir = dir.path();
    s.SaveStream = true;
    s.NoDeviceHeader = false;  // the stamps of a local header are not this file's business
    s.GpsSeen = false;
    SetHeader(H1);
  }

  void SetHeader(std::string_view text) {
    s.HeaderText = std::string(text);
    std::copy(text.begin(), text.end(), s.HeaderBytes.begin());
    s.HeaderLength = static_cast<std::int32_t>(text.size());
  }
  void Receive(const Bytes& bytes) {
    for (std::uint8_t b : bytes) AppendStreamByte(s, b);
  }
  // What InitStart does to this file's state (at START and after a header block).
  void InitStartForRecording() {
    s.StreamBufferLength = 0;
    s.HeaderWrittenSinceInit = false;
    s.FirstScreen = true;
    s.GpsPlaceholderWritten = false;
  }
  Bytes Recording() const { return ReadAll(dir.path() / "streamdat.bin"); }

  TempDir dir;
  AcquisitionState s;
};

// No GPS block during the first screen: header, placeholder, then the stream. The end writes the
// header again at offset 0 as it then stands (the start stamp filled in).
TEST_F(RecordingTest, PlaceholderStandsBetweenHeaderAndStream) {
  OpenRecordingFile(s);
  ASSERT_TRUE(s.SaveStream);
  s.GpsPlaceholderWritten = true;
  Receive(DataBlockBytes(0x80, 1));
  Receive(DataBlockBytes(0x9F, 2));
  FlushStreamBuffer(s);
  Receive(DataBlockBytes(0x80, 3));
  FlushStreamBuffer(s);  // no second header for the same InitStart
  EXPECT_EQ(std::string(s.GpsBlockImage.begin(), s.GpsBlockImage.end()), GpsPlaceholderText);
  SetHeader(H1Stamped);
  FinishRecording(s);
  EXPECT_FALSE(s.RecordingFile.IsOpen());
  EXPECT_EQ(Recording(), Golden("placeholder.bin"));
}

// STOP before the last second of the first screen: the only write is the final flush, without a
// placeholder; no GPS block, so no end stamp: the file ends with 0xEF.
TEST_F(RecordingTest, StopBeforeTheLastSecondWritesHeaderStreamAndEndMarker) {
  OpenRecordingFile(s);
  Receive(DataBlockBytes(0x80, 1));
  Receive({0xB0, 0x01, 0x02});
  Receive(DataBlockBytes(0x9F, 2));
  Receive({0x80, 5, 5, 5, 5, 5});  // a block cut by STOP
  EXPECT_TRUE(Recording().empty());
  SetHeader(H1Stamped);
  FinishRecording(s);
  EXPECT_EQ(Recording(), Golden("stopped-before-last-second.bin"));
}

// A device header block after the file's first write: the bytes before it reach the file, the
// new header starts a new first write, and the end rewrites that header at its own offset,
// leaving the first one whole.
TEST_F(RecordingTest, DeviceHeaderMidRecordingKeepsEveryByte) {
  OpenRecordingFile(s);
  SetHeader(H1Stamped);
  Receive(DataBlockBytes(0x80, 1));
  FlushStreamBuffer(s);  // a last-second write
  Receive(DataBlockBytes(0x80, 2));
  Receive(DataBlockBytes(0x9F, 3));
  Receive({HeaderMarker});
  DropLastStreamByte(s);  // header markers are never recorded
  FlushBeforeHeaderBlock(s);
  const auto secondHeaderOffset = static_cast<std::int64_t>(Recording().size());
  EXPECT_EQ(secondHeaderOffset, 1 + static_cast<std::int64_t>(H1Stamped.size()) + 3 * 13);

  SetHeader(H2);  // ParseHeader
  s.NoDeviceHeader = false;
  InitStartForRecording();
  Receive(DataBlockBytes(0x80, 4));
  FlushStreamBuffer(s);
  EXPECT_EQ(s.HeaderFileOffset, secondHeaderOffset);
  Receive(DataBlockBytes(0x80, 5));
  SetHeader(H2Stamped);  // changed after its first write, as a stamp would change it
  FinishRecording(s);
  EXPECT_EQ(Recording(), Golden("device-header-midway.bin"));
}

// A device that sends its header at once: the bytes before it were never written, so they are
// dropped and the recording starts with the device's header.
TEST_F(RecordingTest, HeaderBeforeTheFirstWriteDropsTheBytesBeforeIt) {
  OpenRecordingFile(s);
  Receive(DataBlockBytes(0x80, 1));
  FlushBeforeHeaderBlock(s);
  EXPECT_TRUE(Recording().empty());
  SetHeader(H2);
  InitStartForRecording();
  Receive(DataBlockBytes(0x80, 4));
  FinishRecording(s);
  Bytes expected{HeaderMarker};
  testing::Append(expected, BytesOf(H2));
  testing::Append(expected, DataBlockBytes(0x80, 4));
  expected.push_back(EndMarker);
  EXPECT_EQ(Recording(), expected);
  EXPECT_EQ(s.HeaderFileOffset, 0);
}

// A header block abandoned by STOP before the file's first write: nothing is lost, the bytes
// received before it are recorded behind the header the recording had.
TEST_F(RecordingTest, HeaderAbandonedByStopKeepsTheBytesBeforeIt) {
  OpenRecordingFile(s);
  Receive(DataBlockBytes(0x80, 1));
  FlushBeforeHeaderBlock(s);
  FinishRecording(s);
  Bytes expected{HeaderMarker};
  testing::Append(expected, BytesOf(H1));
  testing::Append(expected, DataBlockBytes(0x80, 1));
  expected.push_back(EndMarker);
  EXPECT_EQ(Recording(), expected);
}

// The header goes in front once per InitStart even when FirstScreen is set again in between
// without an InitStart (it is cleared only in the last second of a screen).
TEST_F(RecordingTest, HeaderIsWrittenOncePerInitStartWhateverFirstScreenSays) {
  OpenRecordingFile(s);
  Receive({0x80});
  FlushStreamBuffer(s);
  s.FirstScreen = true;
  Receive({0x9F});
  FlushStreamBuffer(s);
  Bytes expected{HeaderMarker};
  testing::Append(expected, BytesOf(H1));
  expected.push_back(0x80);
  expected.push_back(0x9F);
  EXPECT_EQ(Recording(), expected);
  AbandonFiles(s);
}

// StreamBuffer grows past its first size: a long screen at a low rate loses nothing.
TEST_F(RecordingTest, StreamBufferGrowsAndKeepsEveryByte) {
  OpenRecordingFile(s);
  Bytes stream;
  for (int i = 0; i < StreamBufferInitialSize * 2 + 12345; ++i)
    stream.push_back(static_cast<std::uint8_t>(i % 251));
  Receive(stream);
  EXPECT_EQ(s.StreamBufferLength, static_cast<std::int32_t>(stream.size()));
  FlushStreamBuffer(s);
  AbandonFiles(s);
  const Bytes file = Recording();
  ASSERT_EQ(file.size(), 1 + H1.size() + stream.size());
  EXPECT_TRUE(
      std::equal(stream.begin(), stream.end(), file.begin() + 1 + static_cast<std::ptrdiff_t>(H1.size())));
}

TEST_F(RecordingTest, DropLastStreamByteNeverGoesBelowEmpty) {
  Receive({0x80, 0x01});
  DropLastStreamByte(s);
  EXPECT_EQ(s.StreamBufferLength, 1);
  DropLastStreamByte(s);
  DropLastStreamByte(s);
  EXPECT_EQ(s.StreamBufferLength, 0);
}

TEST_F(RecordingTest, WithSaveStreamOffNothingIsWritten) {
  s.SaveStream = false;
  Receive({0x80});
  FlushBeforeHeaderBlock(s);
  FinishRecording(s);
  EXPECT_FALSE(fs::exists(dir.path() / "streamdat.bin"));
}

// --- The final name ------------------------------------------------------------------------------

TEST_F(RecordingTest, FinishedRecordingTakesItsFinalName) {
  OpenRecordingFile(s);
  Receive({0x80});
  s.FinalFileName = "12011234.123";
  FinishRecording(s);
  EXPECT_FALSE(fs::exists(dir.path() / "streamdat.bin"));
  const Bytes renamed = ReadAll(dir.path() / "12011234.123");
  ASSERT_FALSE(renamed.empty());
  EXPECT_EQ(renamed.back(), EndMarker);
}

// The rename never replaces a file: a taken name, an empty name or one that leaves the working
// directory keeps the recording as streamdat.bin.
TEST_F(RecordingTest, RecordingKeepsStreamdatWhenTheNameCannotBeTaken) {
  const struct {
    const char* name;
    const char* why;
  } cases[] = {{"12011234.123", "a file of that name exists"},
               {"", "no name was built"},
               {"../12011234.123", "a name outside the working directory"},
               {"streamdat.bin", "its own name"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir work;
    AcquisitionState t;
    t.WorkDir = work.path();
    t.SaveStream = true;
    t.NoDeviceHeader = false;
    WriteAll(work.path() / "12011234.123", "an earlier recording");
    OpenRecordingFile(t);
    AppendStreamByte(t, 0x80);
    t.FinalFileName = c.name;
    FinishRecording(t);
    EXPECT_EQ(ReadAll(work.path() / "streamdat.bin"), (Bytes{HeaderMarker, 0x80, EndMarker}));
    EXPECT_EQ(ReadText(work.path() / "12011234.123"), "an earlier recording");
    EXPECT_FALSE(fs::exists(work.path().parent_path() / "12011234.123"));
  }
}

// A streamdat.bin left by an earlier failed rename is moved to the first free streamdat.N.bin
// before the new recording is created, never emptied.
TEST_F(RecordingTest, EarlierStreamdatIsMovedAsideNotEmptied) {
  WriteAll(dir.path() / "streamdat.bin", "recording 2");
  WriteAll(dir.path() / "streamdat.1.bin", "recording 1");
  OpenRecordingFile(s);
  ASSERT_TRUE(s.SaveStream);
  EXPECT_EQ(ReadText(dir.path() / "streamdat.1.bin"), "recording 1");
  EXPECT_EQ(ReadText(dir.path() / "streamdat.2.bin"), "recording 2");
  EXPECT_TRUE(Recording().empty());
  AbandonFiles(s);
}

// An empty streamdat.bin (a START stopped before the device was seen) holds nothing to keep: it
// is created anew rather than moved aside, so such STARTs leave no trail of empty files.
TEST_F(RecordingTest, EmptyStreamdatIsNotMovedAside) {
  WriteAll(dir.path() / "streamdat.bin", "");
  OpenRecordingFile(s);
  ASSERT_TRUE(s.SaveStream);
  EXPECT_FALSE(fs::exists(dir.path() / "streamdat.1.bin"));
  AbandonFiles(s);
}

// --- Creation failures and the I/O check ---------------------------------------------------------

TEST_F(RecordingTest, RecordingThatCannotBeCreatedTurnsRecordingOff) {
  WriteAll(dir.path() / "plain", "a file, not a directory");
  for (const fs::path& workDir : {dir.path() / "missing", dir.path() / "plain"}) {
    AcquisitionState t;
    t.WorkDir = workDir;
    t.SaveStream = true;
    OpenRecordingFile(t);
    EXPECT_FALSE(t.SaveStream) << workDir;
    EXPECT_FALSE(t.RecordingFile.IsOpen());
    EXPECT_NO_THROW(FinishRecording(t));  // nothing to finish
  }
}

int IoErrorCode(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const IoError& e) {
    return e.code();
  }
  return 0;
}

// A full disk: the flush and the end of a recording raise the I/O error with ENOSPC, a list line
// keeps it as the lists' failure (the loop ends the acquisition with it once every received byte
// is recorded); AbandonFiles then releases everything without a second error.
TEST_F(RecordingTest, FullDiskRaisesTheIoErrorWithItsCode) {
  ASSERT_TRUE(s.RecordingFile.Create("/dev/full"));
  Receive({0x80, 1, 2});
  EXPECT_EQ(IoErrorCode([&] { FlushStreamBuffer(s); }), ENOSPC);
  EXPECT_EQ(IoErrorCode([&] { FinishRecording(s); }), ENOSPC);
  s.ErrorFile.Create("/dev/full");
  s.ShiftFile.Create("/dev/full");
  WriteShiftLine(s, "12:00:05 ; 99; sps");
  ASSERT_TRUE(s.ListFailure);
  EXPECT_EQ(s.ListFailure->code(), ENOSPC);
  EXPECT_NE(std::string(s.ListFailure->what()).find("/dev/full: write failed"), std::string::npos);
  WriteErrorLine(s, ";1;0 Bytes");  // no list takes a line after a failure
  EXPECT_NE(std::string(s.ListFailure->what()).find("/dev/full"), std::string::npos);
  AbandonFiles(s);
  EXPECT_FALSE(s.RecordingFile.IsOpen());
  EXPECT_FALSE(s.ErrorFile.IsCreated());
  EXPECT_FALSE(s.ShiftFile.IsCreated());
}

// A directory the user may not write to (skipped as root, who may write anywhere): recording is
// off, an earlier streamdat.bin that cannot be moved aside is left untouched, and the lists fail
// at their first line with EACCES.
TEST_F(RecordingTest, UnwritableDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes to any directory";
  WriteAll(dir.path() / "streamdat.bin", "an earlier recording");
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  OpenRecordingFile(s);
  OpenErrorFile(s);
  const int lineError = IoErrorCode([&] { WriteErrorLine(s, "x"); });
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_FALSE(s.SaveStream);
  EXPECT_EQ(ReadText(dir.path() / "streamdat.bin"), "an earlier recording");
  EXPECT_EQ(lineError, EACCES);
}

// --- The lists -----------------------------------------------------------------------------------

TEST_F(RecordingTest, ListsAreCreatedAnewAndClosedAtTheEnd) {
  WriteAll(dir.path() / "error.csv", "old line\r\n");
  OpenErrorFile(s);
  OpenShiftFile(s);
  WriteErrorLine(s, "GPS Block error");
  WriteShiftLine(s, "line");
  CloseListFiles(s);
  EXPECT_EQ(ReadText(dir.path() / "error.csv"), "GPS Block error\r\n");
  EXPECT_EQ(ReadText(dir.path() / "shift.csv"), "line\r\n");
  EXPECT_FALSE(s.ErrorFile.IsCreated());
  EXPECT_FALSE(s.ShiftFile.IsCreated());
}

// A list whose directory is missing is not noticed at its creation; its first line fails with
// the creation's code.
TEST_F(RecordingTest, ListThatCouldNotBeCreatedFailsAtItsFirstLine) {
  s.WorkDir = dir.path() / "missing";
  OpenErrorFile(s);
  OpenShiftFile(s);
  WriteShiftLine(s, "x");
  ASSERT_TRUE(s.ListFailure);
  EXPECT_EQ(s.ListFailure->code(), ENOENT);
  EXPECT_NO_THROW(CloseListFiles(s));
}

// Names in the working directory that are not regular files are refused at once, before any open
// could wait for a FIFO's reader: the list is never written to a pipe or a device.
TEST_F(RecordingTest, ListThatIsNotARegularFileIsRefused) {
  ASSERT_EQ(::mkfifo((dir.path() / "error.csv").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "shift.csv");
  EXPECT_EQ(IoErrorCode([&] { OpenErrorFile(s); }), EINVAL);
  EXPECT_EQ(IoErrorCode([&] { OpenShiftFile(s); }), EINVAL);
  EXPECT_FALSE(s.ErrorFile.IsCreated());
  EXPECT_FALSE(s.ShiftFile.IsCreated());
}

}  // namespace
}  // namespace velmont
