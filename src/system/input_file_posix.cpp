// InputFile on POSIX systems: plain descriptors, opened without waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/input_file.hpp"
#include "system/system_reason.hpp"

namespace invtro {

bool InputFile::Open(const std::filesystem::path& path) {
  Close();
  problem_.clear();
  missing_ = false;
  // Non-blocking for the open itself; what the file is comes from the open
  // file, not from a second look by name.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    missing_ = errno == ENOENT;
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
  }
  if (!problem_.empty()) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
  return true;
}

std::size_t InputFile::Read(std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < into.size()) {
    const ssize_t got = ::read(fd_, into.data() + done, into.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) problem_ = SystemReason(errno);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < into.size()) {
    const ssize_t got =
        ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) problem_ = SystemReason(errno);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void InputFile::Seek(std::uint64_t offset) {
  if (fd_ >= 0) ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
}

void InputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

}  // namespace invtro
