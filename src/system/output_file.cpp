/*
 * Runs the life of one output from Open or Reserve to Commit or Abandon, on top of per-system
 * calls such as Create, SyncStream and PutInPlace. Begin resets the object and Create makes the
 * file; Write and Seek then work on stream_, and Commit flushes, syncs, closes and renames. Two
 * members steer this: open_ says there is something to finish or remove, and error_ holds the
 * first failure, after which Write and Seek refuse and Commit removes the temporary instead of
 * renaming it.
 */
#include "system/output_file.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "system/system_reason.hpp"

namespace invtro {
namespace fs = std::filesystem;

OutputFile::OutputFile(OutputFile&& other) noexcept {
  *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // The temporary held so far must go before writePath_ is overwritten, or its name would be
    // lost. Then stream_ and open_ are taken from `other` and cleared there, so its destructor
    // neither closes the stream nor deletes the file that now belongs here.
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

namespace {

// The file at the end of `target`'s chain of symbolic links, which need not
// exist yet; `target` itself when it is no link.
fs::path LinkedFile(const fs::path& target) {
  fs::path path = target;
  std::error_code ec;
  // As many links as the system follows; a loop fails when it is opened.
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
    const fs::path next = fs::read_symlink(path, ec);
    if (ec) break;
    // A relative link counts from the folder of the link itself: "out/a.png" leading to "../b.png"
    // gives "out/../b.png".
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

// What this program writes: a leftover temporary of such a file is its own.
bool WrittenHere(const fs::path& name) {
  std::string extension = name.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* kind : {".png", ".wav", ".mkv", ".mp4", ".conf"}) {
    if (extension == kind) return true;
  }
  return false;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void OutputFile::Begin(const fs::path& target) {
  // Comes first because Abandon still needs the old writePath_ and inPlace_.
  Abandon();
  target_ = target;
  replace_ = LinkedFile(target);
  error_.clear();
  inPlace_ = false;
}

std::string OutputFile::Reason(int code) const {
  if (code == ENOENT && replace_.is_relative()) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec || here.empty()) return "the current folder has been deleted";
  }
  if (code == EINVAL && DiskFull(replace_.parent_path())) return SystemReason(ENOSPC);
  return SystemReason(code);
}

void OutputFile::RemoveDeadTemporaries(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  {
    // Each folder is looked through once a process (for a name of another
    // kind, once for that name too): a run of many shots into a folder of
    // many files reads it once, not once a shot.
    static std::mutex lock;
    static std::set<std::pair<fs::path, std::string>> swept;
    const std::lock_guard<std::mutex> held(lock);
    // Made absolute and normal so that "out" and "./out" count as one folder.
    fs::path key = fs::absolute(where, ec).lexically_normal();
    if (ec) key = where;
    if (!swept.emplace(key, WrittenHere(name) ? std::string() : name).second) return;
  }
  for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
    // ".NAME.tmp-PID-N", as Create names them.
    const std::string entry = it->path().filename().string();
    // The last mark counts, since the file's own name may contain one. For ".shot.png.tmp-412-0"
    // mark is 9, rest is "412-0", dash is 3 and `of` is "shot.png". A mark below 2 would leave
    // that name empty, and at most 18 digits of process id keep std::stoull from overflowing.
    const std::size_t mark = entry.rfind(".tmp-");
    if (entry.size() < 2 || entry[0] != '.' || mark == std::string::npos || mark < 2) continue;
    const std::string_view rest = std::string_view(entry).substr(mark + 5);
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !AllDigits(rest.substr(0, dash)) ||
        !AllDigits(rest.substr(dash + 1)) || dash > 18) {
      continue;
    }
    const std::string of = entry.substr(1, mark - 1);
    if (of != name && !WrittenHere(of)) continue;
    if (!ProcessIsGone(std::stoull(std::string(rest.substr(0, dash))))) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

bool OutputFile::FailErrno(int code) {
  // The stream calls clear errno first, so 0 here means the library named no cause.
  Fail(Reason(code != 0 ? code : EIO));
  return false;
}

void OutputFile::Fail(const std::string& reason) {
  if (error_.empty()) error_ = target_.string() + ": " + reason;
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (!open_ || stream_ == nullptr || Failed()) return false;
  if (bytes.empty()) return true;
  errno = 0;
  // Success may only mean that the bytes are buffered; a full disk can show as late as Seek or
  // CloseStream.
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

// SyncStream needs the descriptor and covers only bytes that have left the stream's buffer, so it
// stands between fflush and fclose. An error flag raised earlier by another user of the stream
// fails the file even when this flush succeeds. After Reserve, or a second time, stream_ is null
// and nothing happens.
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

// Leaves open_ set even on failure: the temporary still exists, and Commit or Abandon has to
// rename or remove it.
bool OutputFile::Close(std::string& error) {
  if (!open_) {
    error = error_.empty() ? target_.string() + ": not open" : error_;
    return false;
  }
  CloseStream();
  if (!inPlace_ && !Failed()) {
    if (const std::string protection = Protection(); !protection.empty()) Fail(protection);
  }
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
  // From here Abandon, and so the destructor, does nothing, which is why a failure below removes
  // the temporary itself.
  open_ = false;
  if (!inPlace_) {
    if (!Failed()) {
      if (const std::string protection = Protection(); !protection.empty()) Fail(protection);
    }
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
  // In place, writePath_ is the target itself, and removing it would delete the user's device or
  // FIFO.
  if (!inPlace_) RemoveWritePath();
}

}  // namespace invtro
