// DOS file access as the show uses it: open for reading, seek to a byte
// offset, read a block and learn how many bytes arrived, and the file size.
// A file that cannot be opened behaves as an empty one: every read delivers
// nothing, which is how the title picture treats a missing file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace invtro {

class DosFile {
 public:
  DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  ~DosFile();

  // Regular files only; a directory, FIFO or device of that name does not
  // open, and neither does one that cannot be read. Problem() then says why.
  bool Open(const std::filesystem::path& path);
  // Why the last Open failed, as the system puts it ("permission denied",
  // "is a directory", "not a regular file"); empty after a success.
  const std::string& Problem() const { return problem_; }
  bool IsOpen() const { return file_ != nullptr; }
  void Seek(std::uint64_t offset);
  std::size_t Read(std::span<std::uint8_t> into);
  std::uint64_t Size() const { return size_; }
  void Close();

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::string problem_;
};

}  // namespace invtro
