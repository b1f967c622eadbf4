/*
 * Serves the show's file calls from a list of folders. Open resolves a name through FindDosName,
 * writes what the lookup has to say to the notes, lets a matching inspection see the start of the
 * file, and keeps the opened file in a map under a new handle. Seek, Read, Size and Close reach it
 * through that handle; with one that is not in the map, Seek and Close do nothing and Read and
 * Size give 0.
 */
#include "hosts/common/native_files.hpp"

#include <algorithm>
#include <limits>
#include <ostream>
#include <utility>

#include "hosts/common/data_folder.hpp"
#include "system/dos_name.hpp"

namespace invtro {

NativeDosFiles::NativeDosFiles() : NativeDosFiles(DataFolders()) {}

NativeDosFiles::NativeDosFiles(std::filesystem::path directory) : folders_{std::move(directory)} {}

NativeDosFiles::NativeDosFiles(std::vector<std::filesystem::path> folders)
    : folders_(std::move(folders)) {}

void NativeDosFiles::Inspect(std::string name, std::size_t headBytes, Inspection inspection) {
  watched_.push_back({std::move(name), headBytes, std::move(inspection)});
}

void NativeDosFiles::Note(const std::string& line) {
  if (notes_ == nullptr) return;
  *notes_ << "invtro: " << line << '\n';
  notes_->flush();
}

DosFiles::Handle NativeDosFiles::Open(std::string_view name) {
  const DosNameLookup lookup = FindDosName(folders_, name);
  if (!lookup.note.empty()) Note(lookup.note);
  const Watched* watched = nullptr;
  for (const Watched& w : watched_) {
    // No break here: of several inspections registered for one name, the last wins. The pointer
    // reaches into watched_, which must not grow until Open is done with it.
    if (SameDosName(name, w.name)) watched = &w;
  }
  const std::string shown = lookup.path.filename().string();
  const auto inspect = [&](std::string_view problem, std::span<const std::uint8_t> head,
                           std::uint64_t size) {
    if (watched == nullptr) return;
    if (const auto line = watched->inspection(shown, problem, head, size)) Note(*line);
  };
  // Several spellings and no exact one: DOS would have found one of them,
  // but which is anyone's guess. The name stays unopened.
  if (!lookup.error.empty()) {
    Note(lookup.error);
    return kNoFile;
  }
  OpenFile file;
  if (!file.file.Open(lookup.path)) {
    // A failed open is still shown to the inspection, with the reason, an empty head and size 0.
    inspect(file.file.Problem(), {}, 0);
    return kNoFile;
  }
  const std::uint64_t size = file.file.Size();
  if (watched != nullptr) {
    std::vector<std::uint8_t> head(watched->headBytes);
    // Shrinks the buffer to the bytes really read, so a file shorter than headBytes gives a head
    // of its own length.
    head.resize(file.file.ReadAt(0, head));
    inspect({}, head, size);
  }
  // DOS sizes are 32-bit; a larger file reads as far as that reaches.
  file.size = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
  // Taken only after a successful open; Close does not give numbers back, so a closed handle is
  // not handed to the next file.
  const Handle handle = next_++;
  files_.emplace(handle, std::move(file));
  return handle;
}

NativeDosFiles::OpenFile* NativeDosFiles::Find(Handle file) {
  const auto it = files_.find(file);
  return it == files_.end() ? nullptr : &it->second;
}

void NativeDosFiles::Seek(Handle file, std::uint32_t offset) {
  if (OpenFile* open = Find(file)) open->file.Seek(offset);
}

std::size_t NativeDosFiles::Read(Handle file, std::span<std::uint8_t> into) {
  OpenFile* open = Find(file);
  if (open == nullptr || into.empty()) return 0;
  return open->file.Read(into);
}

std::uint32_t NativeDosFiles::Size(Handle file) {
  const OpenFile* open = Find(file);
  return open == nullptr ? 0 : open->size;
}

void NativeDosFiles::Close(Handle file) {
  files_.erase(file);
}

}  // namespace invtro
