#pragma once
// The recording file and the two lists, with the I/O check: every write, seek, read and close
// that fails raises IoError carrying the system's error code.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmont {

class IoError : public std::runtime_error {
 public:
  IoError(int code, const std::string& what);
  int code() const { return code_; }

 private:
  int code_;
};

// A binary file written byte-wise (record size 1), created anew (emptied when it exists).
class BinaryFile {
 public:
  BinaryFile() = default;
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;
  ~BinaryFile();

  bool Create(const std::filesystem::path& path);  // false when it cannot be created
  bool IsOpen() const { return file_ != nullptr; }
  // Write-behind: Write keeps the bytes in memory until Sync (or a seek, read or close) hands them
  // to the system in one write. The stream loop turns it on and syncs after every chunk it is
  // fed, so at most one port read's worth waits in memory, and an I/O error still surfaces (at
  // that sync) with every byte before it on disk. Off after Create: every Write reaches the
  // system at once.
  void SetWriteBehind(bool on) { writeBehind_ = on; }
  void Write(const std::uint8_t* data, std::size_t count);
  void Sync();
  void WriteByte(std::uint8_t byte) { Write(&byte, 1); }
  void Seek(std::int64_t offset);  // from the start of the file
  void SeekEnd();
  std::int64_t Position();  // counts the bytes waiting for Sync
  // Reads exactly count bytes; fewer is an I/O error.
  void Read(std::uint8_t* data, std::size_t count);
  void Close();  // checked; the file is released even when the close fails
  // Release without any check (used after an I/O error, where a second error must not hide the
  // first). Bytes waiting for Sync are still offered to the system: a failure of another file
  // must not lose them.
  void Abandon();

 private:
  void WriteThrough(const std::uint8_t* data, std::size_t count);

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  bool writeBehind_ = false;
  std::vector<std::uint8_t> pending_;
};

// An 8-bit text file of lines ended by CR LF. Creation is not checked: a file that could not be
// created fails at its first line. Each line is flushed to disk when written.
class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  void Create(const std::filesystem::path& path);
  // As Create, for a list of the working directory: a name that is not a regular file (a FIFO, a
  // device, a directory) is refused with IoError at once, and the open never waits.
  void CreateRegular(const std::filesystem::path& path);
  bool IsCreated() const { return created_; }
  void WriteLine(std::string_view line);
  void Close();
  void Abandon();

 private:
  [[noreturn]] void RefuseNonRegular();

  std::FILE* file_ = nullptr;
  int createError_ = 0;
  bool created_ = false;
  std::filesystem::path path_;
};

}  // namespace velmont
