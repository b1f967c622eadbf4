// OutputFile's system calls on POSIX systems: the temporary is created with
// O_EXCL beside the target and renamed onto it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "system/output_file.hpp"
#include "system/system_reason.hpp"

namespace invtro {
namespace fs = std::filesystem;

bool OutputFile::Create(const fs::path& target, bool keepStream, std::string& error) {
  const auto fail = [&](const std::string& reason) {
    error = target_.string() + ": " + reason;
    return false;
  };

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return fail(Reason(errno));
  if (exists && S_ISDIR(existing.st_mode)) return fail(SystemReason(EISDIR));
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or FIFO takes the data as it comes; there is nothing to replace.
    inPlace_ = true;
    writePath_ = target;
    if (!keepStream) {
      open_ = true;
      return true;
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return fail(Reason(errno));
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
      const int code = errno;
      ::close(fd);
      return fail(Reason(code));
    }
    open_ = true;
    return true;
  }
  if (exists) {
    if (const std::string protection = Protection(); !protection.empty()) return fail(protection);
  }

  const fs::path folder = replace_.parent_path();
  const std::string name = replace_.filename().string();
  RemoveDeadTemporaries(folder, name);
  int fd = -1;
  // A fresh name per attempt: O_EXCL never opens someone else's file.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    writePath_ = folder / ("." + name + ".tmp-" + std::to_string(::getpid()) + "-" +
                           std::to_string(attempt));
    fd = ::open(writePath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return fail(Reason(errno));
  }
  if (fd < 0) return fail("no free name for a temporary file");
  // A replaced file keeps who may read it.
  if (exists) ::fchmod(fd, existing.st_mode & 07777);
  if (!keepStream) {
    ::close(fd);
    open_ = true;
    return true;
  }
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int code = errno;
    ::close(fd);
    RemoveWritePath();
    return fail(Reason(code));
  }
  open_ = true;
  return true;
}

std::string OutputFile::Protection() const {
  struct stat info {};
  if (::stat(replace_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  // access() lets root through any mode; a file that no one may write is
  // still one its owner means to keep.
  errno = 0;
  if (::access(replace_.c_str(), W_OK) == 0 && (info.st_mode & 0222) != 0) return {};
  if (errno == EROFS) return SystemReason(EROFS);
  return "read-only, so it is not replaced";
}

bool OutputFile::ProcessIsGone(std::uint64_t processId) {
  if (processId == 0 || processId > static_cast<std::uint64_t>(INT_MAX)) return false;
  return ::kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH;
}

// The system's own reason is right here.
bool OutputFile::DiskFull(const fs::path&) {
  return false;
}

bool OutputFile::SeekStream(std::uint64_t offset) {
  return ::fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool OutputFile::SyncStream() {
  return ::fsync(::fileno(stream_)) == 0;
}

int OutputFile::PutInPlace() {
  return ::rename(writePath_.c_str(), replace_.c_str()) == 0 ? 0 : errno;
}

void OutputFile::RemoveWritePath() {
  ::unlink(writePath_.c_str());
}

}  // namespace invtro
