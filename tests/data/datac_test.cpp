// The checks of datac, the build step that compiles the faces of src/data
// (the content folder's checks are in tests/content). They need
// invtro_datac_lib linked into this binary; without it they are skipped.
#if __has_include("datac/datac_lib.hpp")

#include "datac/datac_lib.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace invtro::datac {
namespace {

std::string Glyph(const std::string& label, const std::string& rowText) {
  std::string block = "== " + label + "\n";
  for (int row = 0; row < 8; ++row) block += rowText + "\n";
  return block + "\n";
}

// `line` counts from 1 and must match the error's own line as well as the one in its text.
struct Broken {
  const char* what;
  std::string text;
  int line;
  const char* says;  // a part of the message
};

// Expects compile(text) to throw a DataError for the given line whose
// message names the file and the line and says what is wrong.
template <typename Compile>
void ExpectRejected(const Broken& b, Compile compile) {
  try {
    compile(b.text);
    // Reached only if nothing was thrown. An exception of another type is not caught below and
    // fails the test by itself.
    ADD_FAILURE() << b.what << ": accepted";
  } catch (const DataError& error) {
    EXPECT_EQ(error.line(), b.line) << b.what << ": " << error.what();
    EXPECT_NE(error.problem().find(b.says), std::string::npos) << b.what << ": " << error.what();
    const std::string where = "file.txt:" + std::to_string(b.line) + ": error: ";
    // rfind with position 0 can only match at the very start, so this checks that the message
    // begins with file, line and "error: ".
    EXPECT_EQ(std::string(error.what()).rfind(where, 0), 0u) << error.what();
  }
}

TEST(DatacGlyphs, CompilesRowsToBytesLeftPixelInBit7) {
  // A label may be a hex code or the character itself. "#......#" is 1000 0001, or 0x81, and
  // "#.#.#.#." is 0xAA. The comment between B's rows must not count as a row, or the glyph would
  // have nine.
  const std::string text = "; two glyphs\n" + Glyph("0x41", "#......#") +
                           "== B\n##......\n........\n.......#\n########\n"
                           "; a comment inside a block\n........\n........\n........\n#.#.#.#.\n";
  const Bytes bytes = CompileGlyphs(text, "file.txt", 'A', 2);
  const Bytes expected = {0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81,
                          0xC0, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x00, 0xAA};
  EXPECT_EQ(bytes, expected);
}

TEST(DatacGlyphs, RejectsBrokenBlocks) {
  const std::string a = Glyph("A", "........");
  const std::string b = Glyph("B", "........");
  const Broken cases[] = {
      {"row too short", "== A\n.......\n", 2, "has 7 characters"},
      {"row too long", a + "== B\n.........\n", 12, "has 9 characters"},
      {"stray character", "== A\n...x....\n", 2, "neither '#' (ink) nor '.'"},
      {"too few rows", "== A\n........\n........\n\n" + b, 4, "has 2 rows; it needs 8"},
      {"too many rows", a.substr(0, a.size() - 1) + "........\n\n" + b, 10, "more than 8 rows"},
      {"no blank line between blocks", a.substr(0, a.size() - 1) + b, 10, "blank line"},
      {"out of order", b + a, 1, "'A' (0x41) is missing"},
      {"twice", a + a, 11, "appears twice or out of order"},
      {"missing at the end", a, 10, "ends before glyph 'B' (0x42)"},
      {"past the last code", a + b + Glyph("C", "........"), 21, "past the last code"},
      {"no label", "........\n", 1, "expected the label line"},
      {"'=' needs hex", "== =\n", 1, "0x3D"},
      {"bad hex", "== 0x4G\n", 1, "not a hex code"},
  };
  for (const Broken& c : cases) {
    ExpectRejected(c, [](const std::string& t) { CompileGlyphs(t, "file.txt", 'A', 2); });
  }
}

// A text font of `count` 16-row glyphs from code 0, each block 18 lines
// long (label, 16 rows, blank), so block k starts on line 18k + 1. Code k's
// top row is k in binary and its bottom row all ink.
std::vector<std::string> TextFontBlocks(int count = kTextFontGlyphs) {
  std::vector<std::string> blocks;
  for (int code = 0; code < count; ++code) {
    char label[8];
    // At most "0xFF" and its terminator, five bytes, so the label fits. Hex also avoids codes that
    // cannot stand as a bare character, such as '='.
    std::snprintf(label, sizeof label, "0x%02X", code);
    std::string block = std::string("== ") + label + "\n";
    // Goes from bit 7 down so that the leftmost pixel is the highest bit: code 0x41 draws
    // ".#.....#", which compiles back to 0x41.
    for (int bit = 7; bit >= 0; --bit) block += (code >> bit) & 1 ? '#' : '.';
    block += "\n";
    for (int row = 1; row < 15; ++row) block += "........\n";
    blocks.push_back(block + "########\n\n");
  }
  return blocks;
}

std::string Concatenated(const std::vector<std::string>& blocks) {
  std::string text;
  for (const std::string& block : blocks) text += block;
  return text;
}

Bytes CompileTextFont(const std::string& text) {
  return CompileGlyphs(text, "file.txt", kTextFontFirst, kTextFontGlyphs, kTextFontRows);
}

TEST(DatacTextFont, CompilesSixteenBytesAGlyphTopRowFirst) {
  const Bytes font = CompileTextFont(Concatenated(TextFontBlocks()));
  ASSERT_EQ(font.size(), 4096u);
  for (std::size_t code = 0; code < 256; ++code) {
    // Since the top row spells the code, a glyph stored in the wrong place or with its rows upside
    // down would show here.
    EXPECT_EQ(font[code * 16], code);
    EXPECT_EQ(font[code * 16 + 1], 0);
    EXPECT_EQ(font[code * 16 + 15], 0xFF);
  }
}

TEST(DatacTextFont, RejectsBrokenBlocks) {
  auto with = [](int code, const std::string& block) {
    std::vector<std::string> blocks = TextFontBlocks();
    blocks[static_cast<std::size_t>(code)] = block;
    return Concatenated(blocks);
  };
  std::vector<std::string> swapped = TextFontBlocks();
  std::swap(swapped[0x41], swapped[0x42]);
  std::vector<std::string> repeated = TextFontBlocks();
  repeated[0x42] = repeated[0x41];
  std::vector<std::string> skipped = TextFontBlocks();
  skipped.erase(skipped.begin() + 0x41);
  // Ends without the empty line, so that cases can add rows or close the block themselves.
  std::string fifteen = "== 0x03\n";
  for (int row = 0; row < 15; ++row) fifteen += "........\n";
  const std::string seventeen = fifteen + "........\n........\n\n";
  const int block3 = 3 * 18 + 1;
  const Broken cases[] = {
      {"15 rows", with(3, fifteen + "\n"), block3 + 16, "has 15 rows; it needs 16"},
      {"17 rows", with(3, seventeen), block3 + 17, "more than 16 rows"},
      {"an 8-row glyph", with(3, Glyph("0x03", "........")), block3 + 9, "it needs 16"},
      {"row of 9", with(3, "== 0x03\n.........\n"), block3 + 1, "has 9 characters"},
      {"row of 7", with(3, fifteen + ".......\n\n"), block3 + 16, "has 7 characters"},
      {"stray character", with(3, "== 0x03\n..X.....\n"), block3 + 1, "\"X\" is neither"},
      {"a code missing", Concatenated(skipped), 0x41 * 18 + 1, "'A' (0x41) is missing"},
      {"out of order", Concatenated(swapped), 0x41 * 18 + 1, "'A' (0x41) is missing"},
      {"a code twice", Concatenated(repeated), 0x42 * 18 + 1, "appears twice or out of order"},
      {"ends early", Concatenated(TextFontBlocks(255)), 255 * 18, "ends before glyph 0xFF"},
      {"a 257th glyph", Concatenated(TextFontBlocks()) + "== 0x00\n", 256 * 18 + 1,
       "past the last code"},
  };
  for (const Broken& c : cases) ExpectRejected(c, CompileTextFont);
}

}  // namespace
}  // namespace invtro::datac

#else

#include <gtest/gtest.h>

// Stands in for the whole suite when the header is not found, so that the run reports a skipped
// test and not silence.
TEST(Datac, ChecksNeedTheDataCompilerLibrary) {
  GTEST_SKIP() << "link invtro_datac_lib into data_tests to run the data compiler's checks";
}

#endif
