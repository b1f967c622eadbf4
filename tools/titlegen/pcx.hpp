// The PCX writer: version 5, 8 bits a pixel in one plane, each line run-length
// encoded on its own, and the 256-colour palette after a byte of 12 at the
// end. Runs of up to 63 are a byte 0xC0 + count before the value; a single
// pixel below 0xC0 is written as itself, and one of 0xC0 or more as a run of
// one, since a bare byte with both top bits set would read as a count.
#pragma once

#include <cstdint>
#include <vector>

#include "quantize.hpp"

namespace invtro::titlegen {

std::vector<std::uint8_t> EncodePcx(const IndexedPicture& picture);

}  // namespace invtro::titlegen
