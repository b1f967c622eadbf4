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

#include "system/output_file.hpp"
#include "system/system_reason.hpp"

namespace invtro {
namespace fs = std::filesystem;

bool OutputFile::Create(const fs::path& target, bool keepStream, std::string& error) {
  const auto fail = [&](const std::string& reason) {
    error = target_.string() + ": " + reason;
    return false;
  };

  struct _stat64 existing {};
  const bool exists = _wstat64(target.c_str(), &existing) == 0;
  // ENOENT just means a new file; any other failure leaves unknown what the name holds, so nothing
  // is created.
  if (!exists && errno != ENOENT) return fail(Reason(errno));
  if (exists && (existing.st_mode & _S_IFMT) == _S_IFDIR) return fail(SystemReason(EISDIR));
  if (exists && (existing.st_mode & _S_IFMT) != _S_IFREG) {
    // A device takes the data as it comes; there is nothing to replace.
    inPlace_ = true;
    writePath_ = target;
    // For Reserve the other writer opens the device by name, so there is nothing to open or close
    // here.
    if (!keepStream) {
      open_ = true;
      return true;
    }
    stream_ = _wfopen(target.c_str(), L"wb");
    if (stream_ == nullptr) return fail(Reason(errno));
    open_ = true;
    return true;
  }

  if (exists) {
    // Checked before the temporary is made, so that a refusal leaves nothing to clean up.
    if (const std::string protection = Protection(); !protection.empty()) return fail(protection);
  }

  const fs::path folder = replace_.parent_path();
  const std::wstring name = replace_.filename().wstring();
  RemoveDeadTemporaries(folder, replace_.filename().string());
  int fd = -1;
  // A fresh name per attempt: _O_EXCL never opens someone else's file.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // For "a.png" and process 412 the first try is ".a.png.tmp-412-0", the form
    // RemoveDeadTemporaries parses. Only EEXIST moves on to the next number.
    writePath_ = folder / (L"." + name + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                           std::to_wstring(attempt));
    fd = _wopen(writePath_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != EEXIST) return fail(Reason(errno));
  }
  if (fd < 0) return fail("no free name for a temporary file");
  if (!keepStream) {
    // The empty file stays and holds the name until the other writer opens it.
    _close(fd);
    open_ = true;
    return true;
  }
  stream_ = _fdopen(fd, "wb");
  if (stream_ == nullptr) {
    // Saved before _close can change errno. open_ is still false, so Abandon would skip this file
    // and it is removed here.
    const int code = errno;
    _close(fd);
    RemoveWritePath();
    return fail(Reason(code));
  }
  open_ = true;
  return true;
}

// Looks at the read-only attribute alone; a refusal through access rights shows up later, in
// PutInPlace. A missing target has nothing to protect.
std::string OutputFile::Protection() const {
  const DWORD attributes = GetFileAttributesW(replace_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {};
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return {};
  return "read-only, so it is not replaced";
}

bool OutputFile::ProcessIsGone(std::uint64_t processId) {
  if (processId == 0 || processId > MAXDWORD) return false;
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
  // An invalid parameter means no process has this id. Other failures, such as denied access,
  // count as alive and keep the temporary.
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  // An ended process can still be opened while someone holds a handle to it, so the exit code
  // decides.
  const bool ended = GetExitCodeProcess(process, &code) != 0 && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

bool OutputFile::DiskFull(const fs::path& folder) {
  // 1 << 20 is 1,048,576 bytes. If the query fails the answer is false, and Reason keeps the
  // original error.
  constexpr ULONGLONG kRoomToSpeakOf = 1 << 20;
  ULARGE_INTEGER free{};
  const fs::path where = folder.empty() ? fs::path(L".") : folder;
  return GetDiskFreeSpaceExW(where.c_str(), &free, nullptr, nullptr) != 0 &&
         free.QuadPart < kRoomToSpeakOf;
}

bool OutputFile::SeekStream(std::uint64_t offset) {
  return _fseeki64(stream_, static_cast<__int64>(offset), SEEK_SET) == 0;
}

bool OutputFile::SyncStream() {
  return _commit(_fileno(stream_)) == 0;
}

// Runs after CloseStream, since an open file generally cannot be renamed here. MoveFileExW sets
// the last error and not errno, so denied access becomes EACCES and the rest EIO.
int OutputFile::PutInPlace() {
  if (MoveFileExW(writePath_.c_str(), replace_.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return 0;
  }
  return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
}

void OutputFile::RemoveWritePath() {
  _wunlink(writePath_.c_str());
}

}  // namespace invtro
