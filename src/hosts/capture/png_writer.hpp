#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/segment.hpp"
#include "platform/virtual_pc.hpp"
#include "system/output_file.hpp"

namespace invtro {

// The picture as shown: a 320x200 indexed PNG whose palette is the DAC.
// Written whole or not at all (see OutputFile).
bool WriteIndexedPng(const std::filesystem::path& path,
                     std::span<const std::uint8_t, kPictureBytes> indices,
                     std::span<const DacColour, 256> dac, std::string& error);

// Any width x height picture of indices into a palette of 1..256 colours.
// `fourThree` tags it with the pixel shape (pHYs) that shows it at 4:3, as
// a monitor did, to viewers that read the tag.
bool WriteIndexedPng(const std::filesystem::path& path, int width, int height,
                     std::span<const std::uint8_t> indices, std::span<const DacColour> palette,
                     std::string& error, bool fourThree = false);

// The same into an open file, left for the caller to commit or abandon.
bool WriteIndexedPng(OutputFile& file, std::span<const std::uint8_t, kPictureBytes> indices,
                     std::span<const DacColour, 256> dac, std::string& error);
bool WriteIndexedPng(OutputFile& file, int width, int height, std::span<const std::uint8_t> indices,
                     std::span<const DacColour> palette, std::string& error,
                     bool fourThree = false);

}  // namespace invtro
