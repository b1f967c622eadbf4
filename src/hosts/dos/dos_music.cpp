#include "hosts/dos/dos_music.hpp"

#include <new>

#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/extended_memory.hpp"
#include "kit/s3m/s3m_player.hpp"

namespace invtro::dos {
namespace {

// The module's blocks come in order from one block of extended memory,
// which goes back whole (ReleaseExtended); one block alone is never freed.
void* AllocateBlock(void*, std::uint32_t bytes) {
  return AllocateExtended(bytes);
}

void ReleaseBlock(void*, void*) {}

// Everything the module allocates is a copy of file bytes (patterns,
// samples) or smaller than what it stands for in the file (instruments), so
// the file's size bounds it; plus the player and what rounding takes.
std::uint32_t ExtendedBytesFor(std::uint32_t fileBytes) {
  return fileBytes + sizeof(s3m::Player) + 0x4000;
}

struct OpenFileReader {
  int handle;
  std::uint32_t position;  // where DOS's file pointer is, to save a seek
};

bool ReadFromFile(void* context, std::uint32_t offset, void* into, std::uint32_t bytes) {
  auto& file = *static_cast<OpenFileReader*>(context);
  if (offset != file.position && SeekFile(file.handle, offset, 0) != offset) return false;
  const std::size_t got = ReadFile(file.handle, into, bytes);
  file.position = offset + static_cast<std::uint32_t>(got);
  return got == bytes;
}

}  // namespace

S3mMusic::Result S3mMusic::Load(const char* fileName) {
  const int handle = OpenFile(fileName);
  if (handle == kNoHandle) return Result::kNoFile;
  OpenFileReader file{handle, 0};
  const std::uint32_t size = SeekFile(handle, 0, 2);
  if (!ReserveExtended(ExtendedBytesFor(size))) {
    CloseFile(handle);
    return Result::kNotEnoughMemory;
  }
  const s3m::Reader reader{&ReadFromFile, size, &file};
  file.position = size;
  const s3m::Allocator blocks{&AllocateBlock, &ReleaseBlock, nullptr};
  const s3m::LoadResult loaded = s3m::LoadModule(reader, blocks, module_);
  CloseFile(handle);
  if (!loaded.ok()) {
    ReleaseExtended();
    switch (loaded.error) {
      case s3m::LoadError::kNotEnoughMemory:
        return Result::kNotEnoughMemory;
      case s3m::LoadError::kReadFailed:
        return Result::kReadFailed;
      default:
        return Result::kInvalid;
    }
  }
  void* place = AllocateBlock(nullptr, sizeof(s3m::Player));
  if (place == nullptr) {
    s3m::FreeModule(module_);
    ReleaseExtended();
    return Result::kNotEnoughMemory;
  }
  player_ = new (place) s3m::Player;
  return Result::kLoaded;
}

void S3mMusic::Free() {
  if (player_ != nullptr) {
    player_->~Player();
    player_ = nullptr;
  }
  s3m::FreeModule(module_);
  ReleaseExtended();
}

}  // namespace invtro::dos
