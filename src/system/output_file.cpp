#include "system/output_file.hpp"

#include <cerrno>
#include <string>
#include <utility>

#include "system/system_reason.hpp"

namespace invtro {
namespace fs = std::filesystem;

OutputFile::OutputFile(OutputFile&& other) noexcept {
  *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    target_ = std::move(other.target_);
    replace_ = std::move(other.replace_);
    writePath_ = std::move(other.writePath_);
    stream_ = std::exchange(other.stream_, nullptr);
    inPlace_ = other.inPlace_;
    open_ = std::exchange(other.open_, false);
    error_ = std::move(other.error_);
  }
  return *this;
}

OutputFile::~OutputFile() {
  Abandon();
}

bool OutputFile::Open(const fs::path& target, std::string& error) {
  Begin(target);
  return Create(target, true, error);
}

bool OutputFile::Reserve(const fs::path& target, std::string& error) {
  Begin(target);
  return Create(target, false, error);
}

void OutputFile::Begin(const fs::path& target) {
  Abandon();
  target_ = target;
  replace_ = target;
  error_.clear();
  inPlace_ = false;
}

bool OutputFile::FailErrno(int code) {
  Fail(SystemReason(code != 0 ? code : EIO));
  return false;
}

void OutputFile::Fail(const std::string& reason) {
  if (error_.empty()) error_ = target_.string() + ": " + reason;
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (!open_ || stream_ == nullptr || Failed()) return false;
  if (bytes.empty()) return true;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) return FailErrno(errno);
  return true;
}

bool OutputFile::Seek(std::uint64_t offset) {
  if (!open_ || stream_ == nullptr || Failed()) return false;
  errno = 0;
  if (std::fflush(stream_) != 0) return FailErrno(errno);
  if (!SeekStream(offset)) return FailErrno(errno);
  return true;
}

void OutputFile::CloseStream() {
  if (stream_ == nullptr) return;
  errno = 0;
  const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  if (!flushed) FailErrno(errno);
  if (!inPlace_ && !Failed() && !SyncStream()) FailErrno(errno);
  errno = 0;
  if (std::fclose(stream_) != 0) FailErrno(errno);
  stream_ = nullptr;
}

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
  open_ = false;
  if (!inPlace_) {
    if (!Failed()) {
      if (const int code = PutInPlace(); code != 0) FailErrno(code);
    }
    if (Failed()) RemoveWritePath();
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
  if (!inPlace_) RemoveWritePath();
}

}  // namespace invtro
