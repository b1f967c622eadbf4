// Reads back the 320x200 indexed PNGs the program writes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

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

}  // namespace invtro::test
