// Reads back the indexed PNGs the program writes: the 320x200 pictures, and
// pictures of any size.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/segment.hpp"

namespace invtro::test {

struct IndexedPicture {
  std::array<std::uint8_t, kPictureBytes> indices{};
  std::array<std::array<std::uint8_t, 3>, 256> palette{};  // 8-bit red, green, blue

  std::uint8_t At(int x, int y) const {
    return indices[static_cast<std::size_t>(y * kScreenWidth + x)];
  }
};

// Nothing when the file is missing, unreadable, or not 320x200 8-bit indexed.
std::optional<IndexedPicture> ReadIndexedPng(const std::filesystem::path& path);

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;                 // row by row
  std::vector<std::array<std::uint8_t, 3>> palette;  // as many as the file has

  std::uint8_t At(int x, int y) const { return indices[static_cast<std::size_t>(y * width + x)]; }
};

// Nothing when the file is missing, unreadable, or not 8-bit indexed.
std::optional<IndexedImage> ReadIndexedPngImage(const std::filesystem::path& path);

}  // namespace invtro::test
