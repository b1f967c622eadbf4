// datac: turns the readable data files of src/data (the faces) and the
// content folder (checked by src/content) into the byte blocks the show
// uses, and refuses any file that would break their layout.
//
// Each Compile* function takes a file's whole text and the name to report
// it by, and either returns the block or throws DataError naming the file,
// the line and what is wrong. Nothing here touches the disk, so the checks
// can be exercised on small inline texts.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace invtro::datac {

class DataError : public std::runtime_error {
 public:
  // line is 1-based; 0 means the file as a whole (a missing block, say).
  DataError(std::string_view file, int line, std::string_view problem);

  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  int line_;
  std::string problem_;
};

using Bytes = std::vector<std::uint8_t>;

// Glyph files: blocks of a label line ("== A" or "== 0x41") and `rows` rows
// of 8 '#'/'.' characters, separated by blank lines; ';' starts a comment
// line. The block holds glyphCount glyphs, codes firstCode upwards, each
// exactly once and in order; the result is `rows` bytes a glyph, top row
// first, bit 7 the left pixel.
Bytes CompileGlyphs(std::string_view text, std::string_view file, int firstCode, int glyphCount,
                    int rows = 8);

inline constexpr int kRomFontFirst = 0;
inline constexpr int kRomFontGlyphs = 128;  // 1,024 bytes
inline constexpr int kProgramGlyphFirst = 32;
inline constexpr int kProgramGlyphCount = 94;  // codes 32..125, 752 bytes
// The 8x16 face of the VGA text screen: all 256 codes of code page 437.
inline constexpr int kTextFontFirst = 0;
inline constexpr int kTextFontGlyphs = 256;
inline constexpr int kTextFontRows = 16;  // 4,096 bytes

struct Blocks {
  Bytes romFont;
  Bytes programGlyphs;
  Bytes textFont;
  // From the content folder (src/content): the pages, the exit art and the
  // menu's titles, as the show takes them.
  Bytes pageText;
  Bytes exitArt;
  std::vector<std::string> menuTitles;
};

// The C++ source that defines the blocks declared in data/data.hpp.
std::string GenerateSource(const Blocks& blocks);

}  // namespace invtro::datac
