// A 64 KB real-mode segment: 65,536 bytes addressed by a 16-bit offset.
//
// Every offset the show computes is a std::uint16_t, so an access can never
// leave the segment; offsets past 0xFFFF wrap to the start exactly as they
// did on the original machine, where the glyph renderer relied on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace invtro {

inline constexpr std::size_t kSegmentBytes = 65536;
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kPictureBytes = kScreenWidth * kScreenHeight;  // 64,000

struct Segment {
  std::array<std::uint8_t, kSegmentBytes> bytes{};

  std::uint8_t& operator[](std::uint16_t offset) { return bytes[offset]; }
  std::uint8_t operator[](std::uint16_t offset) const { return bytes[offset]; }
  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }
};

}  // namespace invtro
