#include "hosts/dos/dos_heap.hpp"

#include "hosts/dos/dos_calls.hpp"

namespace invtro::dos {
namespace {

constexpr std::size_t kAlign = 16;

std::uint8_t* gStart = nullptr;
std::size_t gSize = 0;
std::size_t gUsed = 0;
std::size_t gHighWater = 0;

// The allocations in the order they were made, newest last. Freed ones are
// marked; freed ones at the top give their bytes back. More than kTracked
// at once, and the oldest become permanent.
struct Allocation {
  std::size_t start;
  bool live;
};
constexpr int kTracked = 32;
Allocation gAllocations[kTracked];
int gCount = 0;

}  // namespace

bool HeapInit(std::uint16_t paragraphs) {
  std::uint16_t segment = 0;
  std::uint16_t largest = 0;
  if (!AllocateParagraphs(paragraphs, segment, largest)) return false;
  gStart = Flat<std::uint8_t>(static_cast<std::uint32_t>(segment) << 4);
  gSize = static_cast<std::size_t>(paragraphs) << 4;
  return true;
}

void* HeapAllocate(std::size_t bytes) {
  const std::size_t rounded = (bytes + kAlign - 1) / kAlign * kAlign;
  if (rounded < bytes || rounded > gSize - gUsed) return nullptr;
  if (gCount == kTracked) {
    for (int i = 1; i < kTracked; ++i) gAllocations[i - 1] = gAllocations[i];
    --gCount;
  }
  gAllocations[gCount++] = {gUsed, true};
  void* p = gStart + gUsed;
  gUsed += rounded;
  if (gUsed > gHighWater) gHighWater = gUsed;
  return p;
}

void HeapFree(void* p) {
  if (p == nullptr) return;
  const auto start = static_cast<std::size_t>(static_cast<std::uint8_t*>(p) - gStart);
  for (int i = gCount - 1; i >= 0; --i) {
    if (gAllocations[i].start == start) {
      gAllocations[i].live = false;
      break;
    }
  }
  while (gCount > 0 && !gAllocations[gCount - 1].live) gUsed = gAllocations[--gCount].start;
}

std::size_t HeapHighWater() {
  return gHighWater;
}

}  // namespace invtro::dos
