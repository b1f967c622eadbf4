// Reduces the true-colour picture to 256 colours of the VGA's 6-bit DAC:
// median cut for a first palette, a few k-means rounds to settle it, then
// Floyd-Steinberg dithering so that the gradients do not band. The palette
// is sorted from dark to bright, which is also the order in which the show's
// fade-in completes the colours.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image.hpp"

namespace invtro::titlegen {

struct IndexedPicture {
  std::array<std::uint8_t, 768> palette6{};  // red, green, blue, 0..63 each
  std::vector<std::uint8_t> pixels;          // kWidth * kHeight indices, rows from the top
};

IndexedPicture Quantize(const Image& image);

}  // namespace invtro::titlegen
