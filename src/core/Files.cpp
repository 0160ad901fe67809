#include "Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace velmont {

namespace {

// errno after a failed C library call; a failure that left no code (a short write without an
// error, an end of file) still has to carry one.
int LastErrorOr(int fallback) {
  return errno != 0 ? errno : fallback;
}

[[noreturn]] void ThrowIo(int code, const std::filesystem::path& path, std::string_view operation) {
  std::string what = path.string();
  what += ": ";
  what += operation;
  what += " failed: ";
  what += std::strerror(code);
  throw IoError(code, what);
}

}  // namespace

IoError::IoError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}

// --- BinaryFile ----------------------------------------------------------------------------------

BinaryFile::~BinaryFile() {
  Abandon();
}

bool BinaryFile::Create(const std::filesystem::path& path) {
  Abandon();
  path_ = path;
  writeBehind_ = false;
  pending_.clear();
  // Read access too: the start patch reads stream bytes back before it moves them.
  file_ = std::fopen(path.string().c_str(), "w+b");
  if (file_ == nullptr) return false;
  // Unbuffered, as the device software's record files are: every write reaches the system at
  // once, so a full disk fails the write that caused it and carries that write's error code.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

void BinaryFile::WriteThrough(const std::uint8_t* data, std::size_t count) {
  errno = 0;
  if (std::fwrite(data, 1, count, file_) != count) ThrowIo(LastErrorOr(EIO), path_, "write");
}

void BinaryFile::Write(const std::uint8_t* data, std::size_t count) {
  if (file_ == nullptr) ThrowIo(EBADF, path_, "write");
  if (count == 0) return;
  if (writeBehind_) {
    pending_.insert(pending_.end(), data, data + count);
  } else {
    WriteThrough(data, count);
  }
}

void BinaryFile::Sync() {
  if (pending_.empty()) return;
  if (file_ == nullptr) ThrowIo(EBADF, path_, "write");
  // Whatever the system took is on disk; the rest is dropped with the error (the file is
  // abandoned after it, and a retry would write past the part that failed). The buffer keeps its
  // room for the next Feed.
  errno = 0;
  const bool complete = std::fwrite(pending_.data(), 1, pending_.size(), file_) == pending_.size();
  const int code = LastErrorOr(EIO);
  pending_.clear();
  if (!complete) ThrowIo(code, path_, "write");
}

void BinaryFile::Seek(std::int64_t offset) {
  if (file_ == nullptr) ThrowIo(EBADF, path_, "seek");
  Sync();
  errno = 0;
  if (offset < 0 || offset > std::numeric_limits<long>::max()) ThrowIo(EINVAL, path_, "seek");
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) ThrowIo(LastErrorOr(EIO), path_, "seek");
}

void BinaryFile::SeekEnd() {
  if (file_ == nullptr) ThrowIo(EBADF, path_, "seek");
  Sync();
  errno = 0;
  if (std::fseek(file_, 0, SEEK_END) != 0) ThrowIo(LastErrorOr(EIO), path_, "seek");
}

std::int64_t BinaryFile::Position() {
  if (file_ == nullptr) ThrowIo(EBADF, path_, "seek");
  errno = 0;
  const long position = std::ftell(file_);
  if (position < 0) ThrowIo(LastErrorOr(EIO), path_, "seek");
  return position + static_cast<std::int64_t>(pending_.size());
}

void BinaryFile::Read(std::uint8_t* data, std::size_t count) {
  if (file_ == nullptr) ThrowIo(EBADF, path_, "read");
  if (count == 0) return;
  Sync();
  errno = 0;
  const std::size_t got = std::fread(data, 1, count, file_);
  if (got == count) return;
  if (std::ferror(file_)) ThrowIo(LastErrorOr(EIO), path_, "read");
  // The file ended before count bytes: the recording is shorter than what is to be read.
  std::string what = path_.string() + ": read failed: " + std::strerror(EIO) + " (end of file after " +
                     std::to_string(got) + " of " + std::to_string(count) + " bytes)";
  throw IoError(EIO, what);
}

void BinaryFile::Close() {
  if (file_ == nullptr) ThrowIo(EBADF, path_, "close");
  try {
    Sync();
  } catch (...) {
    Abandon();  // released whatever the last write reported
    throw;
  }
  std::FILE* file = file_;
  file_ = nullptr;  // released whatever fclose reports
  errno = 0;
  if (std::fclose(file) != 0) ThrowIo(LastErrorOr(EIO), path_, "close");
}

void BinaryFile::Abandon() {
  if (file_ != nullptr) {
    if (!pending_.empty()) std::fwrite(pending_.data(), 1, pending_.size(), file_);
    std::fclose(file_);
  }
  pending_.clear();
  file_ = nullptr;
}

// --- TextFile ------------------------------------------------------------------------------------

TextFile::~TextFile() {
  Abandon();
}

void TextFile::Create(const std::filesystem::path& path) {
  Abandon();
  path_ = path;
  created_ = true;
  errno = 0;
  // Binary mode: the lines are 8-bit text with their own CR LF, written as they stand.
  file_ = std::fopen(path.string().c_str(), "wb");
  createError_ = file_ == nullptr ? LastErrorOr(EIO) : 0;
}

void TextFile::CreateRegular(const std::filesystem::path& path) {
  Abandon();
  path_ = path;
  // Anything but a regular file is refused before it is opened: a FIFO would block the open until
  // a reader came, and a device is no list. The open itself does not wait either (a FIFO put in
  // place meanwhile fails at once) and what it opened is checked again.
  std::error_code ignored;
  const auto status = std::filesystem::status(path, ignored);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) RefuseNonRegular();
  errno = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  created_ = true;
  if (fd < 0) {
    if (errno == ENXIO) RefuseNonRegular();  // a FIFO without a reader
    createError_ = LastErrorOr(EIO);
    return;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    RefuseNonRegular();
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    createError_ = LastErrorOr(EIO);
    ::close(fd);
  }
}

void TextFile::RefuseNonRegular() {
  created_ = false;
  throw IoError(EINVAL, path_.string() + ": not a regular file: refused");
}

void TextFile::WriteLine(std::string_view line) {
  if (file_ == nullptr) {
    // Creation is not checked when it happens; the file that could not be created fails here
    // with the code its creation left.
    ThrowIo(createError_ != 0 ? createError_ : EBADF, path_, "write");
  }
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputs("\r\n", file_) == EOF ||
      std::fflush(file_) != 0) {
    ThrowIo(LastErrorOr(EIO), path_, "write");
  }
}

void TextFile::Close() {
  created_ = false;
  createError_ = 0;
  // A list that could not be created had nothing written (its first line would have failed):
  // there is nothing to close and nothing to report.
  if (file_ == nullptr) return;
  std::FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  if (std::fclose(file) != 0) ThrowIo(LastErrorOr(EIO), path_, "close");
}

void TextFile::Abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  created_ = false;
  createError_ = 0;
}

}  // namespace velmont
