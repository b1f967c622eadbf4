// The page text store: the nine pages' lines, parsed once into a grid of
// character cells and fetched by row number every frame.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "text/short_string.hpp"

namespace invtro {

// 150 rows (1..150) of 51 cells (0..50). A cell holds 0 or a character code
// of 32 or more; text line r of the block lands in row r from column 1, and
// column 0 and columns 41..50 are never written.
struct PageGrid {
  static constexpr int kRows = 150;
  static constexpr int kColumns = 51;
  std::array<std::uint8_t, kRows * kColumns> cells{};

  // row 1..150, column 0..50
  std::uint8_t& Cell(int row, int column) { return cells[Index(row, column)]; }
  std::uint8_t Cell(int row, int column) const { return cells[Index(row, column)]; }

 private:
  static std::size_t Index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kColumns + column);
  }
};

// Fills the grid from a block of CR LF ended lines. Only the pair CR LF
// starts a new row; bytes below 32 take up a column but store nothing, and
// every character past column 40 overwrites column 40. Rows past 150 are
// dropped.
void ParsePageText(PageGrid& grid, std::span<const std::uint8_t> block);

// The characters of a row, with empty cells skipped; empty for rows
// outside 1..150.
ShortString GetPageLine(const PageGrid& grid, std::uint8_t row);

}  // namespace invtro
