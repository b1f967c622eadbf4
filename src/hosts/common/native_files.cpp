#include "hosts/common/native_files.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

namespace invtro {

NativeDosFiles::NativeDosFiles(std::filesystem::path directory)
    : directory_(std::move(directory)) {}

DosFiles::Handle NativeDosFiles::Open(std::string_view name) {
  const std::filesystem::path path = directory_ / std::filesystem::path(name);
  std::error_code ec;
  // A directory, a FIFO or a device of that name is no file to read.
  if (!std::filesystem::is_regular_file(path, ec)) return kNoFile;
  OpenFile file;
  file.stream.reset(std::fopen(path.c_str(), "rb"));
  if (!file.stream) return kNoFile;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // DOS sizes are 32-bit; a larger file reads as far as that reaches.
  file.size = ec ? 0
                 : static_cast<std::uint32_t>(
                       std::min<std::uintmax_t>(size, std::numeric_limits<std::uint32_t>::max()));
  const Handle handle = next_++;
  files_.emplace(handle, std::move(file));
  return handle;
}

NativeDosFiles::OpenFile* NativeDosFiles::Find(Handle file) {
  const auto it = files_.find(file);
  return it == files_.end() ? nullptr : &it->second;
}

void NativeDosFiles::Seek(Handle file, std::uint32_t offset) {
  if (OpenFile* open = Find(file))
    std::fseek(open->stream.get(), static_cast<long>(offset), SEEK_SET);
}

std::size_t NativeDosFiles::Read(Handle file, std::span<std::uint8_t> into) {
  OpenFile* open = Find(file);
  if (open == nullptr || into.empty()) return 0;
  return std::fread(into.data(), 1, into.size(), open->stream.get());
}

std::uint32_t NativeDosFiles::Size(Handle file) {
  const OpenFile* open = Find(file);
  return open == nullptr ? 0 : open->size;
}

void NativeDosFiles::Close(Handle file) {
  files_.erase(file);
}

}  // namespace invtro
