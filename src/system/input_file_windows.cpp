// InputFile on Windows: the C runtime's descriptors, opened by wide path.
// Windows has no FIFOs to wait on; a directory does not open as a file.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "system/input_file.hpp"
#include "system/system_reason.hpp"

namespace invtro {

bool InputFile::Open(const std::filesystem::path& path) {
  Close();
  problem_.clear();
  missing_ = false;
  const int fd = _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    missing_ = errno == ENOENT;
    // A folder's name fails to open with "permission denied"; say what it is.
    struct _stat64 named {};
    const bool folder = errno == EACCES && _wstat64(path.c_str(), &named) == 0 &&
                        (named.st_mode & _S_IFMT) == _S_IFDIR;
    problem_ = SystemReason(folder ? EISDIR : errno);
    return false;
  }
  struct _stat64 info {};
  if (_fstat64(fd, &info) != 0) {
    problem_ = SystemReason(errno);
  } else if ((info.st_mode & _S_IFMT) == _S_IFDIR) {
    problem_ = SystemReason(EISDIR);
  } else if ((info.st_mode & _S_IFMT) != _S_IFREG) {
    problem_ = "not a regular file";
  }
  if (!problem_.empty()) {
    _close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
  return true;
}

std::size_t InputFile::Read(std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < into.size()) {
    // _read takes an unsigned count; a chunk at a time keeps it in range.
    const unsigned chunk =
        static_cast<unsigned>(std::min<std::size_t>(into.size() - done, 1u << 30));
    const int got = _read(fd_, into.data() + done, chunk);
    if (got < 0) problem_ = SystemReason(errno);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (fd_ < 0) return 0;
  // No pread: the position is put back after the read.
  const __int64 position = _telli64(fd_);
  if (position < 0 || _lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) < 0) {
    problem_ = SystemReason(errno);
    return 0;
  }
  const std::size_t done = Read(into);
  _lseeki64(fd_, position, SEEK_SET);
  return done;
}

void InputFile::Seek(std::uint64_t offset) {
  if (fd_ >= 0) _lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET);
}

void InputFile::Close() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  size_ = 0;
}

}  // namespace invtro
