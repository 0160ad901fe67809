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
  void Write(const std::uint8_t* data, std::size_t count);
  void WriteByte(std::uint8_t byte) { Write(&byte, 1); }
  void Seek(std::int64_t offset);  // from the start of the file
  void SeekEnd();
  std::int64_t Position();
  // Reads exactly count bytes; fewer is an I/O error.
  void Read(std::uint8_t* data, std::size_t count);
  void Close();  // checked; the file is released even when the close fails
  // Release without any check (used after an I/O error, where a second error must not hide the first).
  void Abandon();

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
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
  bool IsCreated() const { return created_; }
  void WriteLine(std::string_view line);
  void Close();
  void Abandon();

 private:
  std::FILE* file_ = nullptr;
  int createError_ = 0;
  bool created_ = false;
  std::filesystem::path path_;
};

}  // namespace velmont
