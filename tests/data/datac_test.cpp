// The checks of datac, the build step that compiles src/data. They need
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
    ADD_FAILURE() << b.what << ": accepted";
  } catch (const DataError& error) {
    EXPECT_EQ(error.line(), b.line) << b.what << ": " << error.what();
    EXPECT_NE(error.problem().find(b.says), std::string::npos) << b.what << ": " << error.what();
    const std::string where = "file.txt:" + std::to_string(b.line) + ": error: ";
    EXPECT_EQ(std::string(error.what()).rfind(where, 0), 0u) << error.what();
  }
}

TEST(DatacGlyphs, CompilesRowsToBytesLeftPixelInBit7) {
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
    std::snprintf(label, sizeof label, "0x%02X", code);
    std::string block = std::string("== ") + label + "\n";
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

// A page file that passes: nine pages of heading and filler, then three
// empty lines. line is 1-based; replace swaps in one line.
std::vector<std::string> GoodPages() {
  std::vector<std::string> lines;
  for (int page = 0; page < kPageCount; ++page) {
    lines.emplace_back(kPageHeadings[static_cast<std::size_t>(page)]);
    for (int line = 2; line <= kPageLines; ++line) lines.push_back(line % 3 ? "Some text." : "");
  }
  for (int i = 0; i < kTrailingEmptyLines; ++i) lines.emplace_back();
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(DatacPages, EveryLineEndsInCrLf) {
  std::vector<std::string> lines = GoodPages();
  lines[1] = std::string(40, 'x');
  lines[2] = " !\"#$%&'()*+,-./0123456789:;<=>?@AZ[\\]^_`az{|}";
  lines[2].resize(40);
  const Bytes block = CompilePages(Join(lines), "file.txt");
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(std::string(block.begin(), block.end()), expected);
  // A file saved with CR LF line ends compiles the same.
  std::string dos;
  for (const std::string& line : lines) dos += line + "\r\n";
  EXPECT_EQ(CompilePages(dos, "file.txt"), block);
}

TEST(DatacPages, RejectsWhatWouldBreakThePages) {
  auto with = [](int line, const std::string& text) {
    std::vector<std::string> lines = GoodPages();
    lines[static_cast<std::size_t>(line - 1)] = text;
    return Join(lines);
  };
  std::vector<std::string> extra = GoodPages();
  extra.insert(extra.begin() + 20, "one line too many");
  std::vector<std::string> shorter = GoodPages();
  shorter.pop_back();
  std::vector<std::string> longer = GoodPages();
  longer.emplace_back();
  const Broken cases[] = {
      {"41 characters", with(17, std::string(41, 'x')), 17, "41 characters long; at most 40"},
      {"a tab", with(5, "tab\there"), 5, "column 4: a tab (0x09)"},
      {"code 126", with(6, "tilde ~"), 6, "column 7: character (0x7E)"},
      {"non-ASCII", with(7, "caf\xC3\xA9"), 7, "non-ASCII byte (0xC3)"},
      {"wrong heading", with(46, "4.Main Rules"), 46, "heading \"4. Main Rules\""},
      {"a line added to page 2", Join(extra), 31, "does page 2 (lines 16 to 30)"},
      {"text after page 9", with(137, "x"), 137, "must be empty"},
      {"a line short", Join(shorter), 137, "has 137 lines; it must have 138"},
      {"a line long", Join(longer), 139, "has 139 lines; it must have 138"},
  };
  for (const Broken& c : cases) {
    ExpectRejected(c, [](const std::string& t) { CompilePages(t, "file.txt"); });
  }
}

std::string ArtLine(const std::string& utf8Tail, int tailColumns) {
  return "  " + utf8Tail + std::string(static_cast<std::size_t>(76 - tailColumns), ' ') + "\n";
}

TEST(DatacExitArt, TurnsUtf8IntoCodePage437WithCrLf) {
  // "█▀▄░▒▓║═╔╗╚╝─│┼·é£ÄαΣ⌂" then spaces, and 16 blank lines.
  const std::string tail =
      "\u2588\u2580\u2584\u2591\u2592\u2593\u2551\u2550\u2554\u2557\u255A\u255D\u2500\u2502"
      "\u253C\u00B7\u00E9\u00A3\u00C4\u03B1\u03A3\u2302";
  const Bytes expectedTail = {0xDB, 0xDF, 0xDC, 0xB0, 0xB1, 0xB2, 0xBA, 0xCD, 0xC9, 0xBB, 0xC8,
                              0xBC, 0xC4, 0xB3, 0xC5, 0xFA, 0x82, 0x9C, 0x8E, 0xE0, 0xE4, 0x7F};
  std::string text = ArtLine(tail, 22);
  for (int line = 1; line < kExitArtLines; ++line) text += ArtLine("x", 1);
  const Bytes art = CompileExitArt(text, "file.txt");
  ASSERT_EQ(art.size(), kExitArtBytes);
  EXPECT_EQ(Bytes(art.begin() + 2, art.begin() + 24), expectedTail);
  for (std::size_t line = 0; line < 17; ++line) {
    EXPECT_EQ(art[line * 80 + 78], 13);
    EXPECT_EQ(art[line * 80 + 79], 10);
  }
  EXPECT_EQ(art[80 + 2], 'x');
}

TEST(DatacExitArt, RejectsWhatTheTextScreenCannotShow) {
  auto with = [](int line, const std::string& text) {
    std::string art;
    for (int i = 1; i <= kExitArtLines; ++i) art += i == line ? text : ArtLine("", 0);
    return art;
  };
  std::string sixteen;
  for (int i = 1; i < kExitArtLines; ++i) sixteen += ArtLine("", 0);
  const Broken cases[] = {
      {"no code page 437 form", with(3, ArtLine("\u20AC", 1)), 3, "column 3: U+20AC has no form"},
      {"a control picture", with(4, ArtLine("\u263A", 1)), 4, "control code that the exit"},
      {"a tab", with(5, ArtLine("\t", 1)), 5, "U+0009"},
      {"77 characters", with(6, std::string(77, ' ') + "\n"), 6, "has 77 characters"},
      {"79 characters", with(7, ArtLine("\u2588\u2588", 1)), 7, "has 79 characters"},
      {"art in the first two columns", with(8, " x" + std::string(76, ' ') + "\n"), 8,
       "column 2: the first two"},
      {"invalid UTF-8", with(9, ArtLine("\xE2\x96", 1)), 9, "not valid UTF-8"},
      {"16 lines", sixteen, 16, "has 16 lines; it must have 17"},
      {"18 lines", sixteen + ArtLine("", 0) + ArtLine("", 0), 18, "has 18 lines"},
  };
  for (const Broken& c : cases) {
    ExpectRejected(c, [](const std::string& t) { CompileExitArt(t, "file.txt"); });
  }
}

TEST(DatacExitArt, EveryCodePage437GlyphHasItsByte) {
  // Round trip through the table: each byte 1..255 has a Unicode form that
  // maps back to it, and no two bytes share one.
  std::vector<int> seen(256, 0);
  for (char32_t cp = 1; cp < 0x10000; ++cp) {
    const int byte = Cp437FromUnicode(cp);
    if (byte >= 0) ++seen[static_cast<std::size_t>(byte)];
  }
  EXPECT_EQ(seen[0], 0);
  for (int byte = 1; byte < 256; ++byte) EXPECT_GE(seen[static_cast<std::size_t>(byte)], 1) << byte;
  EXPECT_EQ(Cp437FromUnicode(U'A'), 'A');
  EXPECT_EQ(Cp437FromUnicode(U'\u00A0'), 0xFF);
}

}  // namespace
}  // namespace invtro::datac

#else

#include <gtest/gtest.h>

TEST(Datac, ChecksNeedTheDataCompilerLibrary) {
  GTEST_SKIP() << "link invtro_datac_lib into data_tests to run the data compiler's checks";
}

#endif
