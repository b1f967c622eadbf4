// A file the program writes for the user, whole or not at all: everything
// goes into a fresh temporary file in the target's own folder, which replaces
// the target only when every write, flush and close succeeded (Commit). A
// failed or abandoned file is removed and an old target stays as it was.
//
// Targets that are not regular files (a device such as /dev/null or
// /dev/full, a FIFO) cannot be replaced and are written in place instead,
// with the same checks. Through a symbolic link the file it leads to is
// written (made when it is not there yet), and the link stays. A target the
// user could not write (read-only, mode 444) is refused, not replaced.
//
// A temporary carries the writer's process id: one that a process left
// behind when it was killed or crashed is removed by the next writer into
// that folder once that process is gone.
//
// Errors read "NAME: reason", NAME as the user gave it and the reason the
// system's; the first one is kept and later calls do nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace invtro {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  // Abandons a file that was not committed.
  ~OutputFile();

  // Creates the temporary file and opens it as a stream.
  bool Open(const std::filesystem::path& target, std::string& error);
  // Creates the temporary file for another writer that opens it by name
  // (WritePath); no stream is kept. Such a writer reports its own failures
  // through Fail.
  bool Reserve(const std::filesystem::path& target, std::string& error);

  bool Write(std::span<const std::uint8_t> bytes);
  bool Seek(std::uint64_t offset);
  // The stream, for writers that take a FILE* (libpng). Their failures are
  // seen at Commit through the stream's error flag.
  std::FILE* Stream() const { return stream_; }
  // Where the data goes: the temporary file, or the target written in place.
  const std::filesystem::path& WritePath() const { return writePath_; }
  const std::filesystem::path& Target() const { return target_; }
  bool IsOpen() const { return open_; }
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }

  // Flushes and closes the file, not yet in place; false with the first
  // error. Several files finished together are all closed before any is
  // committed, so that one failure can still abandon them all.
  bool Close(std::string& error);
  // Closes (if not yet) and puts the file in place; false with the first error.
  // Close is where a target made read-only since Open is refused, so that
  // files committed together are all decided before the first is in place.
  bool Commit(std::string& error);
  // Closes and removes the temporary file.
  void Abandon();
  // Records a failure found by another writer; the file will not be committed.
  void Fail(const std::string& reason);

  // A writer's failure (an errno value) in words: the system's reason, or a
  // truer one (a relative name whose current folder has been deleted; a
  // full disk, which Windows' C library reports as an invalid argument when
  // a write got only part of the way).
  std::string Reason(int code) const;

 private:
  // Leaves what was open and starts afresh for `target`.
  void Begin(const std::filesystem::path& target);
  bool FailErrno(int code);
  void CloseStream();
  // Removes the temporaries of dead writers in `folder`: of `name`, or of
  // any file of the kinds this program writes.
  static void RemoveDeadTemporaries(const std::filesystem::path& folder, const std::string& name);

  // What each system does its own way (output_file_posix.cpp,
  // output_file_windows.cpp).
  bool Create(const std::filesystem::path& target, bool keepStream, std::string& error);
  // Why the regular file `replace_` may not be replaced, or empty.
  std::string Protection() const;
  static bool ProcessIsGone(std::uint64_t processId);
  // Whether the disk that holds `folder` has no room left to speak of.
  static bool DiskFull(const std::filesystem::path& folder);
  bool SeekStream(std::uint64_t offset);
  // Puts the data on the disk, so that the name never points at less.
  bool SyncStream();
  // Renames the temporary onto replace_; 0, or an errno value.
  int PutInPlace();
  void RemoveWritePath();

  std::filesystem::path target_;     // as the user named it, for messages
  std::filesystem::path replace_;    // what the rename replaces (a link's target)
  std::filesystem::path writePath_;  // the temporary file, or the target in place
  std::FILE* stream_ = nullptr;
  bool inPlace_ = false;
  bool open_ = false;  // a temporary exists (or the target is open in place)
  std::string error_;
};

}  // namespace invtro
