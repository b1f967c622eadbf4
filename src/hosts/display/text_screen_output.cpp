#include "hosts/display/text_screen_output.hpp"

#include "platform/cp437.hpp"

namespace invtro {

std::string TextScreenToUtf8(const TextScreen& screen) {
  std::string rows[kTextRows];
  int lastRow = -1;
  for (int r = 0; r < kTextRows; ++r) {
    int lastColumn = -1;
    for (int c = 0; c < kTextColumns; ++c) {
      const std::uint8_t ch = screen.bytes[static_cast<std::size_t>(r * 160 + c * 2)];
      if (ch != ' ' && ch != 0 && ch != 0xFF) lastColumn = c;
    }
    for (int c = 0; c <= lastColumn; ++c) {
      AppendUtf8(rows[r], Cp437ToUnicode(screen.bytes[static_cast<std::size_t>(r * 160 + c * 2)]));
    }
    if (lastColumn >= 0) lastRow = r;
  }
  std::string out;
  for (int r = 0; r <= lastRow; ++r) {
    out += rows[r];
    out += '\n';
  }
  return out;
}

}  // namespace invtro
