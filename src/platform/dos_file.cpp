#include "platform/dos_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/system_reason.hpp"

namespace invtro {

DosFile::DosFile(DosFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      problem_(std::move(other.problem_)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
    size_ = std::exchange(other.size_, 0);
    problem_ = std::move(other.problem_);
  }
  return *this;
}

DosFile::~DosFile() {
  Close();
}

bool DosFile::Open(const std::filesystem::path& path) {
  Close();
  problem_.clear();
  // Non-blocking, so that a FIFO of that name cannot hold the show up; what
  // it is comes from the open file itself, not from a second look by name.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    problem_ = SystemReason(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    problem_ = SystemReason(errno);
  } else if (S_ISDIR(info.st_mode)) {
    problem_ = SystemReason(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    problem_ = "not a regular file";
  } else if (const int flags = ::fcntl(fd, F_GETFL);
             flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    problem_ = SystemReason(errno);
  } else {
    file_ = ::fdopen(fd, "rb");
    if (file_ == nullptr) problem_ = SystemReason(errno);
  }
  if (file_ == nullptr) {
    ::close(fd);
    return false;
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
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
