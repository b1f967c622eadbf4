// Any bytes through our S3M loader and, when it takes them, a few seconds of
// playing: it must answer, read nothing outside the file or its blocks, give
// a reason for every refusal and give back every block it took.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/counting_malloc.hpp"
#include "kit/s3m/s3m_module.hpp"
#include "kit/s3m/s3m_player.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace invtro::s3m;
  static invtro::fuzz::CountingMalloc blocks;
  const Allocator allocator = blocks.Get();
  static Module module;
  const LoadResult result = LoadModule(data, static_cast<std::uint32_t>(size), allocator, module);
  if (!result.ok()) {
    if (result.reason[0] == 0 || blocks.live() != 0) std::abort();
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
  if (blocks.live() != 0) std::abort();
  return 0;
}
