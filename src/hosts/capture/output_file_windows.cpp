// OutputFile on Windows: the temporary file beside the target by wide path,
// put in place with MoveFileExW, which replaces an existing file (rename
// does not there). A device name (NUL) is written in place.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "hosts/capture/output_file.hpp"
#include "kit/system_reason.hpp"

namespace invtro {
namespace fs = std::filesystem;

OutputFile::OutputFile(OutputFile&& other) noexcept {
  *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // Releases this object's own stream and temporary file before their only handles are
    // overwritten.
    Abandon();
    target_ = std::move(other.target_);
    replace_ = std::move(other.replace_);
    writePath_ = std::move(other.writePath_);
    stream_ = std::exchange(other.stream_, nullptr);
    inPlace_ = other.inPlace_;
    // The source counts as closed from here on, so its destructor will not delete the temporary
    // file taken over.
    open_ = std::exchange(other.open_, false);
    error_ = std::move(other.error_);
  }
  return *this;
}

OutputFile::~OutputFile() {
  // Output that was not committed is discarded here, so a caller may simply return on an error.
  Abandon();
}

bool OutputFile::Open(const fs::path& target, std::string& error) {
  return Create(target, true, error);
}

// Takes a temporary name and closes the descriptor again; without a stream, Write and Seek refuse,
// while Commit still moves the file into place.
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

  struct _stat64 existing {};
  // Paths are wide strings on Windows, so c_str() goes to the wide calls without a conversion that
  // could lose characters.
  const bool exists = _wstat64(target.c_str(), &existing) == 0;
  // A target that does not exist yet is fine; any other error stops here with nothing created.
  if (!exists && errno != ENOENT) return fail(SystemReason(errno));
  if (exists && (existing.st_mode & _S_IFMT) == _S_IFDIR) return fail(SystemReason(EISDIR));
  if (exists && (existing.st_mode & _S_IFMT) != _S_IFREG) {
    // A device takes the data as it comes; there is nothing to replace.
    inPlace_ = true;
    writePath_ = target;
    if (!keepStream) {
      open_ = true;
      return true;
    }
    stream_ = _wfopen(target.c_str(), L"wb");
    if (stream_ == nullptr) return fail(SystemReason(errno));
    open_ = true;
    return true;
  }

  // Staying in the target's folder keeps the final move on one volume; MoveFileExW is not given
  // the flag that lets it copy across volumes.
  const fs::path folder = replace_.parent_path();
  const std::wstring name = replace_.filename().wstring();
  int fd = -1;
  // A fresh name per attempt: _O_EXCL never opens someone else's file.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // For out.png, process 812 and the second attempt this gives .out.png.tmp-812-1.
    writePath_ = folder / (L"." + name + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                           std::to_wstring(attempt));
    // _O_BINARY keeps each 0x0A byte from being written as 0x0D 0x0A, and _O_NOINHERIT keeps child
    // processes from holding the file open.
    fd = _wopen(writePath_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
    // EEXIST alone is worth another attempt, with the next number in the name.
    if (fd < 0 && errno != EEXIST) return fail(SystemReason(errno));
  }
  if (fd < 0) return fail("no free name for a temporary file");
  if (!keepStream) {
    _close(fd);
    open_ = true;
    return true;
  }
  stream_ = _fdopen(fd, "wb");
  if (stream_ == nullptr) {
    // _close and _wunlink can change errno, so the reason is kept before cleaning up.
    const int code = errno;
    _close(fd);
    _wunlink(writePath_.c_str());
    return fail(SystemReason(code));
  }
  open_ = true;
  return true;
}

bool OutputFile::FailErrno(int code) {
  // Code 0 would describe no error at all, so a failure without a reason is reported as EIO.
  Fail(SystemReason(code != 0 ? code : EIO));
  return false;
}

void OutputFile::Fail(const std::string& reason) {
  // Keeps the first failure; what follows it does not replace the message.
  if (error_.empty()) error_ = target_.string() + ": " + reason;
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
  // One failure blocks all later writes, so no data lands after a gap.
  if (!open_ || stream_ == nullptr || Failed()) return false;
  if (bytes.empty()) return true;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) return FailErrno(errno);
  return true;
}

bool OutputFile::Seek(std::uint64_t offset) {
  if (!open_ || stream_ == nullptr || Failed()) return false;
  errno = 0;
  // Buffered bytes go out at the old position first, so a failure to write them is reported here.
  if (std::fflush(stream_) != 0) return FailErrno(errno);
  // long has 32 bits on Windows, so plain fseek could not reach offsets past 2 GB.
  if (_fseeki64(stream_, static_cast<__int64>(offset), SEEK_SET) != 0) return FailErrno(errno);
  return true;
}

void OutputFile::CloseStream() {
  if (stream_ == nullptr) return;
  errno = 0;
  const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  if (!flushed) FailErrno(errno);
  // The data is on the disk before the name points at it.
  if (!inPlace_ && !Failed() && _commit(_fileno(stream_)) != 0) FailErrno(errno);
  errno = 0;
  // Buffers are already flushed, but closing can still fail and counts as a failed write.
  if (std::fclose(stream_) != 0) FailErrno(errno);
  stream_ = nullptr;
}

// open_ stays true, so the file still needs Commit or Abandon; a later Commit finds no stream and
// goes straight to the move.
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
  // The stream has to be closed before the move, as Windows normally refuses to rename a file the
  // C runtime holds open.
  CloseStream();
  open_ = false;
  if (!inPlace_) {
    if (!Failed() && MoveFileExW(writePath_.c_str(), replace_.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
      // MoveFileExW reports through GetLastError, not errno. Denied access maps to EACCES; other
      // causes, such as a sharing violation, become EIO.
      FailErrno(GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO);
    }
    // Reached after a failed write as well as a failed move; the old target is left as it was.
    if (Failed()) _wunlink(writePath_.c_str());
  }
  if (Failed()) {
    error = error_;
    return false;
  }
  return true;
}

void OutputFile::Abandon() {
  if (!open_) return;
  // Closed before the delete below, which Windows would refuse while the stream is open. The
  // result is ignored because the data is being thrown away.
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  open_ = false;
  if (!inPlace_) _wunlink(writePath_.c_str());
}

}  // namespace invtro
