#include "platform/dos_file.hpp"

#include <system_error>
#include <utility>

namespace invtro {

DosFile::DosFile(DosFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), size_(std::exchange(other.size_, 0)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

DosFile::~DosFile() {
  Close();
}

bool DosFile::Open(const std::filesystem::path& path) {
  Close();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) return false;
  const auto size = std::filesystem::file_size(path, ec);
  size_ = ec ? 0 : size;
  return true;
}

void DosFile::Seek(std::uint64_t offset) {
  if (file_ != nullptr) std::fseek(file_, static_cast<long>(offset), SEEK_SET);
}

std::size_t DosFile::Read(std::span<std::uint8_t> into) {
  if (file_ == nullptr || into.empty()) return 0;
  return std::fread(into.data(), 1, into.size(), file_);
}

void DosFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  size_ = 0;
}

}  // namespace invtro
