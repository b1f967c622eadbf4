// What changed between two pictures of the same size, as a few rectangles:
// the page paints only these (at the menu the landscape's band and the
// letters it shows through, about two fifths of the picture), so that the
// browser copies and composites only what is new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "hosts/display/display_scale.hpp"

namespace invtro {

// At most this many rectangles; past it they become one.
inline constexpr std::size_t kMaxChangedRects = 8;

// The pixels (4 bytes each, rows of `width`) that differ between `before`
// and `after`, covered by at most kMaxChangedRects rectangles: rows that
// change are joined into a band while the band's rectangle stays close to
// the changed spans it covers. None when nothing changed.
std::vector<PixelRect> FindChangedRects(std::span<const std::uint8_t> before,
                                        std::span<const std::uint8_t> after, int width, int height);

}  // namespace invtro
