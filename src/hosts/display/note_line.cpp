#include "hosts/display/note_line.hpp"

#include <string>

#include "data/data.hpp"
#include "platform/cp437.hpp"

namespace invtro {
namespace {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
constexpr int kMargin = 4;

// The code points of `utf8`; a byte that starts no sequence stands for itself
// as U+FFFD.
std::u32string Decode(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    bool good = lead < 0x80 || lead >= 0xC2;
    for (std::size_t k = 1; k < length && good; ++k) {
      const auto next = i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
      good = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    out += good ? code : U'\uFFFD';
    i += good ? length : 1;
  }
  return out;
}

}  // namespace

NoteLine DrawNoteLine(std::string_view utf8, std::size_t maxCharacters) {
  std::u32string text = Decode(utf8);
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
