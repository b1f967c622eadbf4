#include "text/page_text.hpp"

namespace invtro {

namespace {

constexpr std::uint8_t kLastColumn = 40;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

}  // namespace

void ParsePageText(PageGrid& grid, std::span<const std::uint8_t> block) {
  // The row is wider than a byte so that a block of more than 255 lines
  // cannot wrap back over the first rows; rows past 150 are not stored.
  int row = 1;
  std::uint8_t column = 0;
  std::uint8_t previous = 0;
  std::uint8_t current = 0;
  for (const std::uint8_t byte : block) {
    // The column moves on before the byte is looked at, so the LF that ends
    // a line (setting it to 0) puts the next line's first character in 1.
    column = static_cast<std::uint8_t>(column + 1);
    if (column > kLastColumn) column = kLastColumn;
    previous = current;
    current = byte;
    if (previous == kCr && current == kLf) {
      if (row <= PageGrid::kRows) ++row;
      column = 0;
    }
    if (current >= 32 && row <= PageGrid::kRows) grid.Cell(row, column) = current;
  }
}

ShortString GetPageLine(const PageGrid& grid, std::uint8_t row) {
  ShortString line;
  if (row < 1 || row > PageGrid::kRows) return line;
  for (int column = 1; column < PageGrid::kColumns; ++column) {
    const std::uint8_t cell = grid.Cell(row, column);
    if (cell != 0) line.PushBack(static_cast<char>(cell));
  }
  return line;
}

}  // namespace invtro
