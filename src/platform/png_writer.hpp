#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "hosts/capture/output_file.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {

// A 6-bit DAC component widened to 8 bits, so that 63 becomes 255.
constexpr std::uint8_t WidenDac(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// The picture as shown: a 320x200 indexed PNG whose palette is the DAC,
// written whole or not at all (see OutputFile).
bool WriteIndexedPng(const std::filesystem::path& path,
                     std::span<const std::uint8_t, kPictureBytes> indices,
                     const std::array<DacColour, 256>& dac, std::string& error);
// The same into an open file, left for the caller to commit or abandon.
bool WriteIndexedPng(OutputFile& file, std::span<const std::uint8_t, kPictureBytes> indices,
                     const std::array<DacColour, 256>& dac, std::string& error);

// What the display shows right now: the first 64,000 bytes of display memory.
inline std::span<const std::uint8_t, kPictureBytes> ShownPicture(const VirtualPc& pc) {
  return std::span<const std::uint8_t, kPictureBytes>(pc.screen.data(), kPictureBytes);
}

}  // namespace invtro
