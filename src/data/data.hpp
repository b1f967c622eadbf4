// The byte blocks compiled into the program. datac builds them at build time
// from the readable faces beside this header (see README.md there) and the
// content folder's texts (ORGANISERS.md).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace invtro::data {

// An 8x8 face for codes 0..127 in the layout of the PC BIOS font (8 bytes a
// glyph, top row first, bit 7 the left pixel); it stands in for the ROM.
extern const std::array<std::uint8_t, 1024> RomFont;

// The program's own bold face for codes 32..125, same layout.
extern const std::array<std::uint8_t, 752> ProgramGlyphs;

// The 8x16 face of the VGA text screen for all 256 codes of code page 437
// (16 bytes a glyph, top row first, bit 7 the left pixel).
extern const std::array<std::uint8_t, 4096> TextFont;

// The nine pages: 138 lines (9 x 15, then 3 empty ones), each ended by CR LF.
std::span<const std::uint8_t> PageTextBlock();

// The exit screen: up to 25 lines of 78 code page 437 bytes, each then CR LF
// (17 lines in the shipped content).
std::span<const std::uint8_t> ExitArtBlock();

// The menu's ten titles, pages 1 to 9 and the entry that ends the show.
std::span<const std::string_view, 10> MenuTitles();

}  // namespace invtro::data
