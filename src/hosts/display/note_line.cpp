/*
 * Draws a line of text as a mask of one byte a pixel, shortening it first if needed and then
 * copying each character's glyph bits from the text screen's font.
 */
#include "hosts/display/note_line.hpp"

#include <string>

#include "data/data.hpp"
#include "hosts/display/text_screen_output.hpp"
#include "platform/cp437.hpp"

namespace invtro {
namespace {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
constexpr int kMargin = 4;

}  // namespace

NoteLine DrawNoteLine(std::string_view utf8, std::size_t maxCharacters) {
  std::u32string text = DecodeUtf8(utf8);
  // Cutting after decoding splits no UTF-8 sequence. A limit of 10 keeps the last 7 characters
  // after the dots; a limit of 3 or less leaves the text whole.
  if (maxCharacters > 3 && text.size() > maxCharacters) {
    text = U"..." + text.substr(text.size() - (maxCharacters - 3));
  }
  NoteLine note;
  note.width = static_cast<int>(text.size()) * kGlyphWidth + 2 * kMargin;
  note.height = kGlyphHeight + 2 * kMargin;
  note.ink.assign(static_cast<std::size_t>(note.width) * static_cast<std::size_t>(note.height), 0);
  for (std::size_t c = 0; c < text.size(); ++c) {
    const std::uint8_t code = UnicodeToCp437(text[c]).value_or('?');
    for (int row = 0; row < kGlyphHeight; ++row) {
      // A glyph is 16 bytes, one a row, leftmost pixel in the high bit: code 65 starts at byte
      // 1040.
      const std::uint8_t bits = data::TextFont[std::size_t{code} * kGlyphHeight + row];
      for (int bit = 0; bit < kGlyphWidth; ++bit) {
        if ((bits & (0x80 >> bit)) == 0) continue;
        const int x = kMargin + static_cast<int>(c) * kGlyphWidth + bit;
        note.ink[static_cast<std::size_t>(kMargin + row) * static_cast<std::size_t>(note.width) +
                 static_cast<std::size_t>(x)] = 1;
      }
    }
  }
  return note;
}

}  // namespace invtro
