// Where a frame's drawing reached in the OffscreenBuffer, row by row: the
// 4-byte words from the row's start to past the last byte written. The
// landscape's runs start every row at column 0, so a row's extent is taken
// from there; whole words are what the DOS build copies and clears, and a
// byte a row keeps its code free of 16-bit operands. Everywhere else the
// buffer holds what the clear after the last frame left there, so the
// frame's PresentBuffer needs to copy only these extents (and what the
// screen still shows of the last frame) and its FillSegment to clear only
// these. The renderers note what they draw; the driver owns the records.
//
// A drawing that leaves the picture's rows or runs past a row's end (only a
// string wider than the screen does) marks the whole segment, and the
// present and the clear are then the whole ones.
#pragma once

#include <array>
#include <cstdint>

#include "platform/segment.hpp"

namespace invtro {

struct DrawnExtents {
  static constexpr int kWordBytes = 4;
  // Row r is written at most in its first kWordBytes * words[r] columns.
  std::array<std::uint8_t, kScreenHeight> words{};
  // Anything may have been written anywhere: a new record knows nothing.
  bool whole = true;

  // Nothing drawn.
  void Clear() {
    words.fill(0);
    whole = false;
  }

  // Rows top..top + rows - 1 are written in columns left of `to`.
  void Note(int top, int rows, int to) {
    if (rows <= 0 || to <= 0) return;
    if (top < 0 || top + rows > kScreenHeight || to > kScreenWidth) {
      whole = true;
      return;
    }
    const auto reach = static_cast<std::uint8_t>((to + kWordBytes - 1) / kWordBytes);
    for (int row = top; row < top + rows; ++row) {
      std::uint8_t& rowWords = words[static_cast<std::size_t>(row)];
      if (reach > rowWords) rowWords = reach;
    }
  }
};

}  // namespace invtro
