// A drawing must note in its DrawnExtents every byte it writes: the frame's
// present and clear leave the rest alone.
#pragma once

#include <cstddef>

#include "platform/drawn_extents.hpp"
#include "platform/segment.hpp"

namespace invtro {

// The first offset where `after` differs from `before` outside what `drawn`
// notes, or -1 (always when the record is whole).
inline long FirstUnnotedChange(const DrawnExtents& drawn, const Segment& before,
                               const Segment& after) {
  if (drawn.whole) return -1;
  for (std::size_t i = 0; i < kSegmentBytes; ++i) {
    if (before.bytes[i] == after.bytes[i]) continue;
    const std::size_t row = i / kScreenWidth;
    if (row >= kScreenHeight ||
        i % kScreenWidth >= drawn.words[row] * std::size_t{DrawnExtents::kWordBytes}) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

}  // namespace invtro
