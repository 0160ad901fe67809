// The file layer under the recording and the lists: what reaches the disk, and the I/O check
// (every failing operation raises IoError with the system's code and the file's name).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "Files.h"
#include "RecordTestUtil.h"

namespace velmont {
namespace {

using testing::Bytes;
using testing::ReadAll;
using testing::ReadText;
using testing::TempDir;

// Runs `operation`, which must raise IoError with `code`; the message names the file and carries
// the system's text for the code.
template <typename Operation>
void ExpectIoError(Operation operation, int code, const std::string& fileName) {
  try {
    operation();
    ADD_FAILURE() << "no IoError raised";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), code) << e.what();
    EXPECT_NE(std::string(e.what()).find(fileName), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(std::strerror(code)), std::string::npos) << e.what();
  }
}

TEST(BinaryFile, WritesSeeksAndReadsBack) {
  TempDir dir;
  const auto path = dir.path() / "rec.bin";
  BinaryFile file;
  ASSERT_TRUE(file.Create(path));
  const std::uint8_t bytes[] = {0xF0, 'a', 'b', 'c', 'd', 0xEF};
  file.Write(bytes, sizeof bytes);
  EXPECT_EQ(file.Position(), 6);
  std::uint8_t back[3] = {};
  file.Seek(2);
  file.Read(back, 3);
  EXPECT_EQ(Bytes(back, back + 3), (Bytes{'b', 'c', 'd'}));
  file.Seek(1);
  file.WriteByte('X');
  file.SeekEnd();
  file.WriteByte(0x00);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadAll(path), (Bytes{0xF0, 'X', 'b', 'c', 'd', 0xEF, 0x00}));
}

TEST(BinaryFile, CreateEmptiesAnExistingFile) {
  TempDir dir;
  const auto path = dir.path() / "rec.bin";
  testing::WriteAll(path, "old contents");
  BinaryFile file;
  ASSERT_TRUE(file.Create(path));
  file.Close();
  EXPECT_TRUE(ReadAll(path).empty());
}

TEST(BinaryFile, CreateInAMissingDirectoryReportsFalse) {
  TempDir dir;
  BinaryFile file;
  EXPECT_FALSE(file.Create(dir.path() / "missing" / "rec.bin"));
  EXPECT_FALSE(file.IsOpen());
}

// A full disk fails the write that caused it (the file is unbuffered), not a later close.
TEST(BinaryFile, WriteToAFullDiskCarriesEnospc) {
  BinaryFile file;
  ASSERT_TRUE(file.Create("/dev/full"));
  const std::uint8_t byte = 0x80;
  ExpectIoError([&] { file.Write(&byte, 1); }, ENOSPC, "/dev/full");
  file.Abandon();
}

// Write-behind: nothing reaches the system before Sync (or a seek or close), the position counts
// the waiting bytes, and the error of a full disk comes at the Sync.
TEST(BinaryFile, WriteBehindHandsTheBytesOverAtSync) {
  TempDir dir;
  const auto path = dir.path() / "rec.bin";
  BinaryFile file;
  ASSERT_TRUE(file.Create(path));
  file.SetWriteBehind(true);
  const std::uint8_t bytes[] = {0xF0, 'a', 'b', 0x80, 0x01};
  file.Write(bytes, 3);
  EXPECT_EQ(file.Position(), 3);
  EXPECT_TRUE(ReadAll(path).empty());
  file.Sync();
  EXPECT_EQ(ReadAll(path), Bytes(bytes, bytes + 3));
  file.Write(bytes + 3, 2);
  EXPECT_EQ(file.Position(), 5);
  file.Seek(0);  // a seek hands the waiting bytes over first
  EXPECT_EQ(ReadAll(path), Bytes(bytes, bytes + 5));
  file.Close();

  BinaryFile full;
  ASSERT_TRUE(full.Create("/dev/full"));
  full.SetWriteBehind(true);
  full.Write(bytes, 5);
  ExpectIoError([&] { full.Sync(); }, ENOSPC, "/dev/full");
  full.Abandon();
}

// A failure of another file releases the recording without checks; the bytes waiting for their
// write are still handed to the system, not lost.
TEST(BinaryFile, AbandonStillWritesTheWaitingBytes) {
  TempDir dir;
  const auto path = dir.path() / "rec.bin";
  BinaryFile file;
  ASSERT_TRUE(file.Create(path));
  file.SetWriteBehind(true);
  const std::uint8_t bytes[] = {0xF0, 'h', 0x9F, 0x01, 0x02};
  file.Write(bytes, sizeof bytes);
  file.Abandon();
  EXPECT_EQ(ReadAll(path), Bytes(bytes, bytes + sizeof bytes));
}

TEST(BinaryFile, ReadPastTheEndIsAnError) {
  TempDir dir;
  BinaryFile file;
  ASSERT_TRUE(file.Create(dir.path() / "short.bin"));
  const std::uint8_t bytes[] = {1, 2, 3};
  file.Write(bytes, 3);
  file.Seek(1);
  std::uint8_t back[5];
  ExpectIoError([&] { file.Read(back, 5); }, EIO, "short.bin");
}

TEST(BinaryFile, OperationsOnAFileNeverOpenedAreErrors) {
  BinaryFile file;
  const std::uint8_t byte = 0;
  std::uint8_t back = 0;
  ExpectIoError([&] { file.Write(&byte, 1); }, EBADF, "");
  ExpectIoError([&] { file.Seek(0); }, EBADF, "");
  ExpectIoError([&] { file.Read(&back, 1); }, EBADF, "");
  ExpectIoError([&] { file.Close(); }, EBADF, "");
}

TEST(TextFile, LinesEndInCrLfAndReachTheDiskAtOnce) {
  TempDir dir;
  const auto path = dir.path() / "error.csv";
  TextFile file;
  file.Create(path);
  EXPECT_TRUE(file.IsCreated());
  file.WriteLine(";4711;11 Bytes");
  // Flushed per line: another reader sees the line while the file is still open.
  EXPECT_EQ(ReadText(path), ";4711;11 Bytes\r\n");
  file.WriteLine(std::string("\xB0\xFF", 2));  // 8-bit characters stand as they are
  EXPECT_EQ(ReadText(path), ";4711;11 Bytes\r\n\xB0\xFF\r\n");
  file.Close();
  EXPECT_FALSE(file.IsCreated());
}

// Creation is not checked; the first line then fails with the code of the failed creation.
TEST(TextFile, AFileThatCouldNotBeCreatedFailsAtItsFirstLine) {
  TempDir dir;
  testing::WriteAll(dir.path() / "plain", "a file, not a directory");
  TextFile missingDir, notADir;
  missingDir.Create(dir.path() / "missing" / "error.csv");
  notADir.Create(dir.path() / "plain" / "shift.csv");
  ExpectIoError([&] { missingDir.WriteLine("x"); }, ENOENT, "error.csv");
  ExpectIoError([&] { notADir.WriteLine("x"); }, ENOTDIR, "shift.csv");
  // Nothing was ever written: closing it is quiet.
  EXPECT_NO_THROW(missingDir.Close());
}

TEST(TextFile, LineToAFullDiskCarriesEnospc) {
  TextFile file;
  file.Create("/dev/full");
  ExpectIoError([&] { file.WriteLine("12:00:05 ; 99; sps"); }, ENOSPC, "/dev/full");
  file.Abandon();
}

}  // namespace
}  // namespace velmont
