// The free store on DOS: one block from DOS (int 21h, AH=48h), reached by
// flat pointers, handed out in order. The show allocates a few objects that
// live for the whole run and its coroutine frames, which end in reverse
// order of their start; so freeing the newest allocation gives its bytes
// back, and anything else stays until the program ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace invtro::dos {

// False when DOS has no block of that size.
bool HeapInit(std::uint16_t paragraphs);
void* HeapAllocate(std::size_t bytes);
void HeapFree(void* p);
std::size_t HeapHighWater();

}  // namespace invtro::dos
