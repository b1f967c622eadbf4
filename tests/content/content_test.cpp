// The content folder's files compiled one at a time: what the show gets from
// a good file, and the fault (file, line, column, what fits) for a bad one.
// Whole broken folders, through the program, are in tests/app.
#include "content/content.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace invtro::content {
namespace {

// Every element gets its own "\n", the last one too, so n strings make n complete lines and empty
// strings at the end stay as empty lines.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Nine pages of a heading and filler, then three empty lines.
std::vector<std::string> GoodPages() {
  std::vector<std::string> lines;
  for (int page = 1; page <= kPageCount; ++page) {
    lines.push_back(std::to_string(page) + ". Page");
    for (int line = 2; line <= kPageLines; ++line) lines.push_back(line % 3 ? "Some text." : "");
  }
  for (int i = 0; i < kTrailingEmptyLines; ++i) lines.emplace_back();
  return lines;
}

// The one fault compiling `text` gives, as its message.
template <typename Compile>
std::string FaultOf(Compile compile, const std::string& text) {
  std::vector<Fault> faults;
  // The name is fixed here, which is why the expected messages in this suite start with "f.txt"
  // even for menus, art and facts.
  const bool compiled = compile(text, "f.txt", faults).has_value();
  EXPECT_FALSE(compiled) << text;
  // Exactly one: a mistake that set off a second, follow-on fault would fail here too. These
  // checks don't stop the test, so the return below still has to cope with an empty list.
  EXPECT_EQ(faults.size(), 1u) << text;
  return faults.empty() ? "" : faults.front().Message();
}

TEST(ContentPages, EveryLineEndsInCrLfAndDroppedEmptyLinesComeBack) {
  std::vector<std::string> lines = GoodPages();
  lines[1] = std::string(40, 'x');
  lines[2] = " !\"#$%&'()*+,-./0123456789:;<=>?@AZ[\\]^_`az{|}";
  // The string above has 46 characters; cut to 40 it ends at '_' and fills the line exactly. Uncut
  // it would be a fault for length.
  lines[2].resize(40);
  std::vector<Fault> faults;
  const auto block = CompilePages(Join(lines), "f.txt", faults);
  // The message is only evaluated when the assertion fails, so front() is not called on the empty
  // list of a good compile.
  ASSERT_TRUE(block) << faults.front().Message();
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(std::string(block->begin(), block->end()), expected);
  // Saved with CR LF, or without the empty lines at the end: the same.
  std::string dos;
  for (const std::string& line : lines) dos += line + "\r\n";
  EXPECT_EQ(CompilePages(dos, "f.txt", faults), block);
  // Drops the three empty lines after page 9, leaving 135. The block must still equal the one made
  // from 138 lines, so the compiler has to put them back.
  lines.resize(kPageCount * kPageLines);
  EXPECT_EQ(CompilePages(Join(lines), "f.txt", faults), block);
  EXPECT_TRUE(faults.empty());
}

TEST(ContentPages, FaultsNameLineColumnAndWhatFits) {
  // Replaces one line, counted from 1 as in the messages, and leaves the number of lines alone, so
  // the text differs from a good file in that line only.
  auto with = [](int line, const std::string& text) {
    std::vector<std::string> lines = GoodPages();
    lines[static_cast<std::size_t>(line - 1)] = text;
    return Join(lines);
  };
  std::vector<std::string> longer = GoodPages();
  longer.emplace_back();
  const auto pages = [](const std::string& t, const std::string& f, std::vector<Fault>& faults) {
    return CompilePages(t, f, faults);
  };
  const std::pair<std::string, std::string> cases[] = {
      {with(17, std::string(41, 'x')),
       "f.txt:17:41: error: the line is 41 characters long, 1 too many: a page line holds 40 "
       "characters"},
      {with(16, "2. " + std::string(24, 'x')),
       "f.txt:16:27: error: the line is 27 characters long, 1 too many: a heading holds 26 "
       "characters"},
      {with(5, "tab\there"),
       "f.txt:5:4: error: a tab (U+0009) is not among the show's glyphs: page lines use the "
       "characters from space to '}' (codes 32 to 125: letters, digits and ASCII punctuation, "
       "no '~', no tabs, no accents)"},
      {with(7, "caf\xC3\xA9"), "f.txt:7:4: error: '\xC3\xA9' (U+00E9) is not among"},
      {with(8, "bad \xC3"), "f.txt:8:5: error: the bytes are not UTF-8 text"},
      {with(46, "Main Rules"),
       "f.txt:46:1: error: page 4 must start with its heading, \"4.\" and a title; found \"Main "
       "Rules\"; does page 3 (lines 31 to 45) have exactly 15 lines?"},
      {with(137, "x"),
       "f.txt:137:1: error: the lines after page 9 (136 to 138) must be empty; is page 9 longer "
       "than 15 lines?"},
      {Join(longer),
       "f.txt:139:1: error: the file has 139 lines, 1 too many: it holds 9 pages of 15 lines "
       "(135), then at most 3 empty lines; is a page longer than 15 lines?"},
  };
  for (const auto& [text, message] : cases) {
    // Only the start is compared, as long as the expected text, so a case can give just the part
    // that matters to it.
    EXPECT_EQ(FaultOf(pages, text).substr(0, message.size()), message);
  }
}

TEST(ContentMenu, TenTitlesThatFitTheBar) {
  std::vector<std::string> titles = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "FOURTEEN CHAR"};
  // Quotes and the backslash must come out as they went in: a title is plain text, with no escapes
  // and no quoting.
  titles[8] = "\"QUOTED\\ }";
  std::vector<Fault> faults;
  const auto menu = CompileMenu(Join(titles), "m.txt", faults);
  ASSERT_TRUE(menu);
  EXPECT_EQ((*menu)[8], "\"QUOTED\\ }");

  const auto compile = [](const std::string& t, const std::string& f, std::vector<Fault>& out) {
    return CompileMenu(t, f, out);
  };
  std::vector<std::string> tooLong = titles;
  tooLong[2] = "FIFTEEN LETTERS";
  std::vector<std::string> empty = titles;
  // Two spaces count as an empty title, reported at column 1.
  empty[3] = "  ";
  std::vector<std::string> nine(titles.begin(), titles.end() - 1);
  EXPECT_EQ(FaultOf(compile, Join(tooLong)),
            "f.txt:3:15: error: the line is 15 characters long, 1 too many: a menu title holds "
            "14 characters");
  EXPECT_EQ(FaultOf(compile, Join(empty)),
            "f.txt:4:1: error: the title is empty; every entry "
            "needs one");
  EXPECT_EQ(FaultOf(compile, Join(nine)),
            "f.txt:9:1: error: the file has 9 titles, 1 too few: the menu has 10 entries, one a "
            "line, pages 1 to 9 and then the one that ends the show");
}

TEST(ContentExitArt, Utf8BecomesCodePage437AndShortLinesFillTheirRow) {
  // "█▀▄░▒▓║═╔╗╚╝─│┼·é£ÄαΣ⌂", then a short line and an empty one.
  const std::string first =
      "\u2588\u2580\u2584\u2591\u2592\u2593\u2551\u2550\u2554\u2557\u255A\u255D\u2500\u2502"
      "\u253C\u00B7\u00E9\u00A3\u00C4\u03B1\u03A3\u2302";
  // One byte for each of the 22 characters above, although each of them takes two or three bytes
  // in UTF-8; widths and columns must therefore count characters.
  const Bytes expectedFirst = {0xDB, 0xDF, 0xDC, 0xB0, 0xB1, 0xB2, 0xBA, 0xCD, 0xC9, 0xBB, 0xC8,
                               0xBC, 0xC4, 0xB3, 0xC5, 0xFA, 0x82, 0x9C, 0x8E, 0xE0, 0xE4, 0x7F};
  std::vector<Fault> faults;
  // Three lines: the art, "ab" and an empty one. The last "\n" ends the third line and does not
  // begin a fourth, hence 3 rows of 80 below.
  const auto art = CompileExitArt(first + "\nab\n\n", "a.txt", faults);
  ASSERT_TRUE(art);
  ASSERT_EQ(art->size(), 3u * 80);
  EXPECT_EQ(Bytes(art->begin(), art->begin() + 22), expectedFirst);
  EXPECT_EQ((*art)[80], 'a');
  // Row 1 begins at byte 80, so "ab" takes 80 and 81, and 82 is the first byte of the padding.
  EXPECT_EQ((*art)[82], ' ');
  for (std::size_t line = 0; line < 3; ++line) {
    EXPECT_EQ((*art)[line * 80 + 78], 13);
    EXPECT_EQ((*art)[line * 80 + 79], 10);
  }
}

TEST(ContentExitArt, FaultsNameLineColumnAndWhatFits) {
  const auto compile = [](const std::string& t, const std::string& f, std::vector<Fault>& out) {
    return CompileExitArt(t, f, out);
  };
  std::string rows;
  for (int i = 0; i < 26; ++i) rows += "x\n";
  EXPECT_EQ(FaultOf(compile, "ok\n" + std::string(80, '#') + "\n"),
            "f.txt:2:79: error: the line is 80 characters long, 2 too many: the exit screen "
            "holds 78 a line (the text screen's 80 columns, less the first and the last)");
  EXPECT_EQ(FaultOf(compile, rows),
            "f.txt:26:1: error: the art has 26 lines, 1 too many: the text screen holds 25 "
            "lines");
  // The leading spaces count towards the column: two spaces, "ab", then the fifth character.
  EXPECT_EQ(FaultOf(compile, "  ab\u20AC\n"),
            "f.txt:1:5: error: '\u20AC' (U+20AC) is not in code page 437, the characters of the "
            "text screen (box drawing, blocks, shades, some accented letters, Greek and maths "
            "signs)");
  EXPECT_EQ(FaultOf(compile, "\u263A\n"),
            "f.txt:1:1: error: '\u263A' (U+263A) is the picture of a control code, which the "
            "text screen leaves blank");
}

TEST(ContentExitArt, EveryCodePage437GlyphHasItsByte) {
  // Each byte 1..255 has a Unicode form that maps back to it.
  std::vector<int> seen(256, 0);
  // Starts at 1 because the null character is not under test, and tries the rest of the 16-bit
  // range. A negative result means the character has no byte and is passed over.
  for (char32_t cp = 1; cp < 0x10000; ++cp) {
    const int byte = Cp437FromUnicode(cp);
    if (byte >= 0) ++seen[static_cast<std::size_t>(byte)];
  }
  EXPECT_EQ(seen[0], 0);
  // At least one, not exactly one: several Unicode characters may share a byte.
  for (int byte = 1; byte < 256; ++byte) EXPECT_GE(seen[static_cast<std::size_t>(byte)], 1) << byte;
  EXPECT_EQ(Cp437FromUnicode(U'\u00A0'), 0xFF);
}

TEST(ContentFacts, KeyValueLinesWithCommentsAndFaults) {
  const std::string good =
      "# facts\nname = Night Owls\nyear=2031\n  dates = 1 to 3 May 2031  \nplace = A barn\n"
      "web = https://owls.invalid/\ndescription = a party in a barn\ncontact = a@owls.invalid\n";
  std::vector<Fault> faults;
  const auto facts = CompileFacts(good, "p.txt", faults);
  ASSERT_TRUE(facts) << faults.front().Message();
  EXPECT_EQ(facts->name, "Night Owls");
  EXPECT_EQ(facts->dates, "1 to 3 May 2031");
  EXPECT_EQ(InvitationTitle(*facts), "Night Owls 2031 invitation");

  const auto compile = [](const std::string& t, const std::string& f, std::vector<Fault>& out) {
    return CompileFacts(t, f, out);
  };
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    // `from` must occur in the good text: find would otherwise give npos and replace would throw.
    // Only the first occurrence changes.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // An unknown key or a bad value must not also be reported as a missing fact, since FaultOf
  // accepts one fault only. A missing key has no line to name, so its message carries just the
  // file. An empty value is placed one past the end: "place =" has 7 characters, so column 8.
  const std::pair<std::string, std::string> cases[] = {
      {replaced("year=2031", "year=31"),
       "f.txt:3:6: error: the year is four digits, such as 2027; found \"31\""},
      {replaced("contact = a@owls.invalid\n", ""),
       "f.txt: error: \"contact\" is missing: add a line \"contact = ...\" with the organisers' "
       "e-mail address"},
      {replaced("place = A barn", "venue = A barn"),
       "f.txt:5:1: error: \"venue\" is not one of the facts: name, year, dates, place, web, "
       "description, contact"},
      {replaced("A barn", "A <b>barn</b>"),
       "f.txt:5:11: error: '<' (U+003C) cannot go into a fact: the facts land in web pages, "
       "desktop files and shell scripts; leave out < > & \" \\ $ ` ; and control characters"},
      {replaced("https://", "www."),
       "f.txt:6:7: error: the web address starts with https:// (or http://); found "
       "\"www.owls.invalid/\""},
      {replaced("place = A barn", "place ="), "f.txt:5:8: error: \"place\" is empty; give where"},
      {replaced("# facts", "year = 2030"),
       "f.txt:3:1: error: \"year\" is given twice; first on line 1"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(FaultOf(compile, text), message);
}

}  // namespace
}  // namespace invtro::content
