// DOS file access as the show uses it (int 21h: open for reading, seek from
// the start, read a block and learn how many bytes arrived, close), and the
// file's size. The host provides the calls (DosFiles, through the door); a
// DosFile is one open file over them.
//
// A file that cannot be opened behaves as an empty one: every read delivers
// nothing, which is how the title picture treats a missing file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace invtro {

class DosFiles {
 public:
  using Handle = int;
  static constexpr Handle kNoFile = -1;

  virtual ~DosFiles() = default;
  // A regular file of that name in the current directory; kNoFile if none.
  virtual Handle Open(std::string_view name) = 0;
  virtual void Seek(Handle file, std::uint32_t offset) = 0;
  virtual std::size_t Read(Handle file, std::span<std::uint8_t> into) = 0;
  virtual std::uint32_t Size(Handle file) = 0;
  virtual void Close(Handle file) = 0;
};

class DosFile {
 public:
  DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile() { Close(); }

  bool Open(DosFiles& files, std::string_view name);
  void Seek(std::uint32_t offset);
  std::size_t Read(std::span<std::uint8_t> into);
  std::uint32_t Size() const { return size_; }
  void Close();

 private:
  DosFiles* files_ = nullptr;
  DosFiles::Handle handle_ = DosFiles::kNoFile;
  std::uint32_t size_ = 0;
};

}  // namespace invtro
