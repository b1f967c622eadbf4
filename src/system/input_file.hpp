// A file the program reads as DOS would: regular files only, and opening one
// never waits (a FIFO of that name is refused, not waited on). When it does
// not open, Problem() says why in the system's words ("permission denied",
// "is a directory", "not a regular file").
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace invtro {

class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  ~InputFile();

  bool Open(const std::filesystem::path& path);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Problem() const { return problem_; }
  // The last Open failed because nothing has that name.
  bool Missing() const { return missing_; }
  std::uint64_t Size() const { return size_; }
  // Reads from the current position until `into` is full or the file ends;
  // a read error sets Problem().
  std::size_t Read(std::span<std::uint8_t> into);
  // The same from `offset`, leaving the position where it was.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into);
  void Seek(std::uint64_t offset);
  void Close();

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string problem_;
  bool missing_ = false;
};

}  // namespace invtro
