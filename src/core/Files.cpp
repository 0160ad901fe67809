#include "Files.h"

namespace velmont {

IoError::IoError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}

BinaryFile::~BinaryFile() { Abandon(); }
bool BinaryFile::Create(const std::filesystem::path&) { return false; }
void BinaryFile::Write(const std::uint8_t*, std::size_t) {}
void BinaryFile::Seek(std::int64_t) {}
void BinaryFile::SeekEnd() {}
std::int64_t BinaryFile::Position() { return 0; }
void BinaryFile::Read(std::uint8_t*, std::size_t) {}
void BinaryFile::Close() {}
void BinaryFile::Abandon() {}

TextFile::~TextFile() { Abandon(); }
void TextFile::Create(const std::filesystem::path&) {}
void TextFile::WriteLine(std::string_view) {}
void TextFile::Close() {}
void TextFile::Abandon() {}

}  // namespace velmont
