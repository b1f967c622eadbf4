#include "hosts/dos/dos_music.hpp"

#include <new>

#include "hosts/dos/dos_calls.hpp"
#include "kit/s3m/s3m_player.hpp"

namespace invtro::dos {
namespace {

// Blocks from DOS (int 21h, AH=48h), reached by flat pointers. A block's
// segment is its linear address over 16.
void* AllocateBlock(void*, std::uint32_t bytes) {
  const std::uint32_t paragraphs = (bytes + 15) / 16;
  if (paragraphs > 0xFFFF) return nullptr;
  std::uint16_t segment = 0;
  std::uint16_t largest = 0;
  if (!AllocateParagraphs(static_cast<std::uint16_t>(paragraphs), segment, largest)) {
    return nullptr;
  }
  return Flat<void>(static_cast<std::uint32_t>(segment) << 4);
}

void ReleaseBlock(void*, void* block) {
  FreeParagraphs(static_cast<std::uint16_t>(LinearOf(block) >> 4));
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
  const s3m::Reader reader{&ReadFromFile, size, &file};
  file.position = size;
  const s3m::Allocator blocks{&AllocateBlock, &ReleaseBlock, nullptr};
  const s3m::LoadResult loaded = s3m::LoadModule(reader, blocks, module_);
  CloseFile(handle);
  if (!loaded.ok()) {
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
    return Result::kNotEnoughMemory;
  }
  player_ = new (place) s3m::Player;
  return Result::kLoaded;
}

void S3mMusic::Free() {
  if (player_ != nullptr) {
    player_->~Player();
    ReleaseBlock(nullptr, player_);
    player_ = nullptr;
  }
  s3m::FreeModule(module_);
}

}  // namespace invtro::dos
