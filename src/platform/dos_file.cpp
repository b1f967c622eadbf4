#include "platform/dos_file.hpp"

namespace invtro {

bool DosFile::Open(DosFiles& files, std::string_view name) {
  Close();
  const DosFiles::Handle handle = files.Open(name);
  if (handle == DosFiles::kNoFile) return false;
  files_ = &files;
  handle_ = handle;
  size_ = files.Size(handle);
  return true;
}

void DosFile::Seek(std::uint32_t offset) {
  if (files_ != nullptr) files_->Seek(handle_, offset);
}

std::size_t DosFile::Read(std::span<std::uint8_t> into) {
  if (files_ == nullptr || into.empty()) return 0;
  return files_->Read(handle_, into);
}

void DosFile::Close() {
  if (files_ != nullptr) files_->Close(handle_);
  files_ = nullptr;
  handle_ = DosFiles::kNoFile;
  size_ = 0;
}

}  // namespace invtro
