/*
 * Converts between 80x25 text screens and UTF-8. TextScreenToUtf8 drops the attributes and trims
 * blanks, while TextScreenOfLines fills a cleared screen from the code points DecodeUtf8 yields.
 * Each call works only on its argument and returns a new value.
 */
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
      // Codes 0 and FFh look blank too. Blank rows above the last used one still become empty
      // lines.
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

TextScreen TextScreenOfLines(std::string_view utf8) {
  constexpr std::uint8_t kGreyOnBlack = 0x07;
  TextScreen screen;
  for (std::size_t i = 0; i < screen.bytes.size(); i += 2) {
    screen.bytes[i] = ' ';
    screen.bytes[i + 1] = kGreyOnBlack;
  }
  int row = 0;
  int column = 0;
  for (const char32_t code : DecodeUtf8(utf8)) {
    // Wrapping waits for the next character, so 80 characters followed by a line feed advance one
    // row, not two.
    if (code == U'\n' || column == kTextColumns) {
      ++row;
      column = 0;
      if (code == U'\n') continue;
    }
    if (row >= kTextRows) break;
    if (code == U'\r') continue;
    screen.bytes[static_cast<std::size_t>(row * kTextColumns + column) * 2] =
        UnicodeToCp437(code).value_or('?');
    ++column;
  }
  return screen;
}

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // Keeps the lead byte's payload bits: E2 82 AC starts with 2, then gives 82h and 20ACh.
    char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    bool good = lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4);
    for (std::size_t k = 1; k < length && good; ++k) {
      // Past the end a 0 stands in, which fails the continuation test.
      const auto next = i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
      good = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    out += good ? code : U'\uFFFD';
    // After a bad sequence only one byte is skipped, so E2 82 41 gives two U+FFFD and then 'A'.
    i += good ? length : 1;
  }
  return out;
}

}  // namespace invtro
