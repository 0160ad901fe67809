/*
 * Each TempDir creates its own directory under the system temporary path and deletes it, with
 * everything in it, when it goes out of scope. The file helpers open in binary mode, so bytes such
 * as "\r\n" are written and read back unchanged.
 */
#pragma once
// Helpers for the recording tests: a fresh temporary directory per test and whole-file reads.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace velmont::testing {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    // The random number keeps the directories of concurrently running tests apart.
    path_ = std::filesystem::temp_directory_path() / ("velmont-record-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload means a failed removal is ignored instead of throwing from the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Copying is deleted so that only one object removes the directory.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // If the file cannot be opened, the stream reads nothing and the result is empty.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::filesystem::path& path) {
  const Bytes bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

inline void WriteAll(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline Bytes BytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline void Append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace velmont::testing
