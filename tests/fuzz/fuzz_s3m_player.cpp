// Any bytes through our S3M loader and, when it takes them, a few seconds of
// playing: it must answer, read nothing outside the file or its blocks, give
// a reason for every refusal and give back every block it took.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kit/s3m/s3m_module.hpp"
#include "kit/s3m/s3m_player.hpp"

namespace {

int live = 0;

void* Allocate(void*, std::uint32_t bytes) {
  ++live;
  return std::malloc(bytes);
}

void Release(void*, void* block) {
  --live;
  std::free(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace invtro::s3m;
  Allocator allocator;
  allocator.allocate = Allocate;
  allocator.release = Release;
  static Module module;
  const LoadResult result = LoadModule(data, static_cast<std::uint32_t>(size), allocator, module);
  if (!result.ok()) {
    if (result.reason[0] == 0 || live != 0) std::abort();
    return 0;
  }
  static Player player;
  player.Start(module, 22000);
  static std::int16_t frames[2 * 4096];
  for (int i = 0; i < 16; ++i) player.Render(frames, 4096);
  // The DOS program's 8-bit mono mix, in the pieces its frame loop asks for.
  player.Start(module, 22222);
  auto* bytes = reinterpret_cast<std::uint8_t*>(frames);
  for (int i = 0; i < 16; ++i) player.RenderMonoUnsigned8(bytes, 4096);
  for (int i = 0; i < 64; ++i) player.RenderMonoUnsigned8(bytes, 64);
  FreeModule(module);
  if (live != 0) std::abort();
  return 0;
}
