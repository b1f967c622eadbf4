// Four bytes at any address read and written as one 32-bit word, for the
// show's byte loops that go a word at a time (the glyph rows, the landscape's
// runs on the DOS build's i386). The builtin, not std::memcpy: the DOS build
// is freestanding, where a memcpy stays a call to the runtime's.
#pragma once

#include <cstdint>

namespace invtro {

inline std::uint32_t Load4(const std::uint8_t* bytes) {
  std::uint32_t value;
  __builtin_memcpy(&value, bytes, sizeof value);
  return value;
}

inline void Store4(std::uint8_t* bytes, std::uint32_t value) {
  __builtin_memcpy(bytes, &value, sizeof value);
}

}  // namespace invtro
