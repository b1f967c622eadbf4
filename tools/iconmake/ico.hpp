// The Windows program's icon file: one image a size, each an uncompressed
// 32-bit bitmap (as every Windows reads them) with an empty AND mask.
#pragma once

#include <cstdint>
#include <vector>

#include "iconmake/icon.hpp"

namespace invtro::iconmake {

// The .ico bytes of square `images`, 1 to 256 pixels a side, in order.
std::vector<std::uint8_t> MakeIco(const std::vector<RgbImage>& images);

}  // namespace invtro::iconmake
