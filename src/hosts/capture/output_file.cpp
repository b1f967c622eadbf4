/*
 * Builds the output in a temporary file beside the target and renames it over the target on
 * Commit, so the old content stays until the new data has been written and synced. Create chooses
 * the paths and makes the descriptor, Write and Seek work on one stdio stream, and the first
 * failure is kept in error_ and blocks further writing. Commit or Abandon ends the work, and the
 * temporary file is removed if it was not put in place. An existing target that is neither a
 * regular file nor a folder is written directly.
 */
#include "hosts/capture/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "kit/system_reason.hpp"

namespace invtro {
namespace fs = std::filesystem;

OutputFile::OutputFile(OutputFile&& other) noexcept {
  *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // Work still in progress here is dropped first, or its stream would leak and its temporary
    // file stay behind.
    Abandon();
    target_ = std::move(other.target_);
    replace_ = std::move(other.replace_);
    writePath_ = std::move(other.writePath_);
    stream_ = std::exchange(other.stream_, nullptr);
    inPlace_ = other.inPlace_;
    // With its open_ cleared, the moved-from object's Abandon returns at once and cannot unlink
    // the file that now belongs here.
    open_ = std::exchange(other.open_, false);
    error_ = std::move(other.error_);
  }
  return *this;
}

OutputFile::~OutputFile() {
  Abandon();
}

bool OutputFile::Open(const fs::path& target, std::string& error) {
  return Create(target, true, error);
}

// Creates the temporary file but keeps no stream, so Write and Seek return false; Commit still
// renames whatever the file then holds.
bool OutputFile::Reserve(const fs::path& target, std::string& error) {
  return Create(target, false, error);
}

bool OutputFile::Create(const fs::path& target, bool keepStream, std::string& error) {
  Abandon();
  target_ = target;
  replace_ = target;
  error_.clear();
  inPlace_ = false;
  const auto fail = [&](const std::string& reason) {
    error = target_.string() + ": " + reason;
    return false;
  };

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  // ENOENT just means a new target; other stat errors end the attempt before anything is created.
  if (!exists && errno != ENOENT) return fail(SystemReason(errno));
  if (exists && S_ISDIR(existing.st_mode)) return fail(SystemReason(EISDIR));
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or FIFO takes the data as it comes; there is nothing to replace.
    inPlace_ = true;
    writePath_ = target;
    if (!keepStream) {
      open_ = true;
      return true;
    }
    // Neither O_CREAT nor O_TRUNC, as the node already exists. Opening a FIFO this way waits until
    // it has a reader.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return fail(SystemReason(errno));
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
      // Saved first because close may overwrite errno.
      const int code = errno;
      ::close(fd);
      return fail(SystemReason(code));
    }
    open_ = true;
    return true;
  }
  // Through a symbolic link the file it points to is replaced, not the link.
  struct stat link {};
  if (exists && ::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(target, ec);
    if (!ec) replace_ = resolved;
  }

  // The temporary file shares the target's folder because rename cannot cross filesystems.
  const fs::path folder = replace_.parent_path();
  const std::string name = replace_.filename().string();
  int fd = -1;
  // A fresh name per attempt: O_EXCL never opens someone else's file.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // For out.png, process 812 and the first attempt this gives .out.png.tmp-812-0.
    writePath_ = folder / ("." + name + ".tmp-" + std::to_string(::getpid()) + "-" +
                           std::to_string(attempt));
    fd = ::open(writePath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a taken name moves on to the next attempt; a missing folder or a full disk would fail
    // the same way each time.
    if (fd < 0 && errno != EEXIST) return fail(SystemReason(errno));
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
    ::unlink(writePath_.c_str());
    return fail(SystemReason(code));
  }
  open_ = true;
  return true;
}

bool OutputFile::FailErrno(int code) {
  // A stdio call can fail and leave errno at 0, which would read as success, so EIO stands in.
  Fail(SystemReason(code != 0 ? code : EIO));
  return false;
}

void OutputFile::Fail(const std::string& reason) {
  // The first reason wins, since later failures are often only its consequences.
  if (error_.empty()) error_ = target_.string() + ": " + reason;
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (!open_ || stream_ == nullptr || Failed()) return false;
  if (bytes.empty()) return true;
  // Cleared so that a code left by some earlier call is not reported as this write's reason.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) return FailErrno(errno);
  return true;
}

bool OutputFile::Seek(std::uint64_t offset) {
  if (!open_ || stream_ == nullptr || Failed()) return false;
  errno = 0;
  if (std::fflush(stream_) != 0) return FailErrno(errno);
  if (::fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) != 0) return FailErrno(errno);
  return true;
}

void OutputFile::CloseStream() {
  if (stream_ == nullptr) return;
  errno = 0;
  // ferror also catches an error the stream remembers from before this flush.
  const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  if (!flushed) FailErrno(errno);
  // The data is on the disk before the name points at it.
  if (!inPlace_ && !Failed() && ::fsync(::fileno(stream_)) != 0) FailErrno(errno);
  errno = 0;
  // fclose releases the stream even when it reports an error, so the pointer is dropped either
  // way.
  if (std::fclose(stream_) != 0) FailErrno(errno);
  stream_ = nullptr;
}

// Ends the writing but leaves open_ set: the temporary file stays until Commit renames it or
// Abandon removes it.
bool OutputFile::Close(std::string& error) {
  if (!open_) {
    error = error_.empty() ? target_.string() + ": not open" : error_;
    return false;
  }
  CloseStream();
  if (!Failed()) return true;
  error = error_;
  return false;
}

bool OutputFile::Commit(std::string& error) {
  if (!open_) {
    error = error_.empty() ? target_.string() + ": not open" : error_;
    return false;
  }
  CloseStream();
  // Cleared before the rename so that the destructor's Abandon leaves the finished file alone.
  open_ = false;
  if (!inPlace_) {
    if (!Failed() && ::rename(writePath_.c_str(), replace_.c_str()) != 0) FailErrno(errno);
    if (Failed()) ::unlink(writePath_.c_str());
  }
  if (Failed()) {
    error = error_;
    return false;
  }
  return true;
}

void OutputFile::Abandon() {
  if (!open_) return;
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  open_ = false;
  // In place, writePath_ is the device or FIFO itself, which must not be unlinked.
  if (!inPlace_) ::unlink(writePath_.c_str());
}

}  // namespace invtro
