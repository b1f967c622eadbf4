// The folder's text files: pages, menu titles, exit screen and facts.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "content/content.hpp"
#include "platform/cp437.hpp"

namespace invtro::content {

// Compiles a content folder's text files into the blocks, titles and facts that the show uses, or
// into faults that name the file, line and column. Each compiler drops a byte order mark, cuts the
// text with SplitLines, checks it, and returns nothing after the first fault it adds to the
// caller's list. Lines are views into the caller's text, which must outlive them; the results own
// their bytes. A final line break opens no further line, so "a\r\n\nb\n" gives three lines, and
// empty text gives none.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  int number = 1;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back({number++, line});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

namespace {

// Left in place, the mark would stand in front of "1." and the first page's heading would not be
// recognised. Text shorter than three bytes simply fails to match.
std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// A line as characters, or the column of its first bytes that are not UTF-8.
struct Decoded {
  std::vector<char32_t> characters;
  // 1-based and counted in characters, not bytes; 0 means that the whole line decoded, so callers
  // test it like a flag.
  int badColumn = 0;
};

// DecodeUtf8 takes each character off the front of the text, which is what ends the loop. Two good
// characters followed by a broken byte give badColumn 3.
Decoded Decode(std::string_view text) {
  Decoded decoded;
  while (!text.empty()) {
    const std::optional<char32_t> c = DecodeUtf8(text);
    if (!c) {
      decoded.badColumn = static_cast<int>(decoded.characters.size()) + 1;
      return decoded;
    }
    decoded.characters.push_back(*c);
  }
  return decoded;
}

// "'A' (U+0041)", "a tab (U+0009)", "'é' (U+00E9)".
std::string Named(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  // A tab is also below 32, so this test has to come before the one for control characters.
  if (c == '\t') return std::string("a tab (") + code + ")";
  if (c < 32 || c == 127) return std::string("a control character (") + code + ")";
  std::string shown = "'";
  AppendUtf8(shown, c);
  return shown + "' (" + code + ")";
}

std::string Plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void Add(std::vector<Fault>& faults, const std::string& file, int line, int column,
         std::string what) {
  faults.push_back({file, line, column, std::move(what)});
}

// The show's glyphs, checked one line at a time: true when the line passes.
bool CheckGlyphLine(const Line& line, const std::string& file, const char* what, int limit,
                    const char* holds, std::vector<Fault>& faults) {
  const Decoded decoded = Decode(line.text);
  // A line gets at most one fault: encoding first, then the glyphs, then the length.
  if (decoded.badColumn) {
    Add(faults, file, line.number, decoded.badColumn,
        "the bytes are not UTF-8 text; save the file as UTF-8 (or plain ASCII)");
    return false;
  }
  for (std::size_t i = 0; i < decoded.characters.size(); ++i) {
    const char32_t c = decoded.characters[i];
    // Whatever passes here is ASCII, one byte a character, so callers can copy the line's bytes
    // unchanged and the length below is also its size in bytes.
    if (c < static_cast<char32_t>(kFirstGlyph) || c > static_cast<char32_t>(kLastGlyph)) {
      Add(faults, file, line.number, static_cast<int>(i) + 1,
          Named(c) + " is not among the show's glyphs: " + what +
              " use the characters from space to '}' (codes 32 to 125: letters, digits and "
              "ASCII punctuation, no '~', no tabs, no accents)");
      return false;
    }
  }
  const auto length = static_cast<int>(decoded.characters.size());
  if (length > limit) {
    // The fault points at the first character over the limit: with a limit of 60, a line of 63 is
    // reported at column 61 as 3 too many.
    Add(faults, file, line.number, limit + 1,
        "the line is " + Plural(length, "character", "characters") + " long, " +
            std::to_string(length - limit) + " too many: " + holds + " " +
            Plural(limit, "character", "characters"));
    return false;
  }
  return true;
}

// Line ends are written here, whatever the source file used, because SplitLines has already
// removed its LF or CR LF.
void AppendCrLf(Bytes& block, std::string_view text) {
  block.insert(block.end(), text.begin(), text.end());
  block.push_back(13);
  block.push_back(10);
}

}  // namespace

// Reads one character and removes its bytes from the text; on failure the text stays as it was.
// The text must not be empty, since its first byte is read at once. For the bytes C3 A9 the lead
// gives 3 and one more byte to read, and (3 << 6) | 0x29 is 0xE9.
std::optional<char32_t> DecodeUtf8(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  int extra = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    text.remove_prefix(1);
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07u;
  } else {
    // A continuation byte (80 to BF) with no lead before it ends up here, as do F8 to FF.
    return std::nullopt;
  }
  // The loop below reads up to text[extra], so a sequence cut off by the end of the line must be
  // turned away first.
  if (text.size() < static_cast<std::size_t>(extra) + 1) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3Fu);
  }
  // The least value that needs each number of extra bytes; anything smaller was written longer
  // than necessary. C1 81 would decode to 0x41, which is below 0x80, so it is refused. Surrogates
  // and values past 10FFFF are refused as well.
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  text.remove_prefix(static_cast<std::size_t>(extra) + 1);
  return value;
}

std::string Fault::Message() const {
  std::string message = file + ":";
  if (line > 0) message += std::to_string(line) + ":" + std::to_string(column) + ":";
  return message + " error: " + what;
}

std::string InvitationTitle(const Facts& facts) {
  return facts.name + " " + facts.year + " invitation";
}

std::optional<Bytes> CompilePages(std::string_view text, const std::string& file,
                                  std::vector<Fault>& faults) {
  // The list may already hold faults from elsewhere, so only growth from this point counts against
  // this file.
  const std::size_t before = faults.size();
  const std::vector<Line> lines = SplitLines(WithoutByteOrderMark(text));
  Bytes block;
  // Runs over the fixed number of lines, not the file's own, so a finished block has the same line
  // count however many empty lines are missing at the end.
  for (int n = 1; n <= kPageTextLines; ++n) {
    // Lines an editor dropped at the end are empty ones.
    const Line line =
        n <= static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(n - 1)] : Line{n, {}};
    const bool heading = n <= kPageCount * kPageLines && (n - 1) % kPageLines == 0;
    if (n > kPageCount * kPageLines) {
      // Even a single space counts as text here.
      if (!line.text.empty()) {
        Add(faults, file, n, 1,
            "the lines after page 9 (136 to 138) must be empty; is page 9 longer than 15 "
            "lines?");
        return std::nullopt;
      }
    } else if (heading) {
      const int page = (n - 1) / kPageLines + 1;
      const std::string number = std::to_string(page) + ".";
      // A file that stops early also fails here, because its absent lines read as empty and the
      // next heading is not found. One that ends inside the last page, after its heading, passes.
      if (line.text.substr(0, number.size()) != number) {
        std::string what = "page " + std::to_string(page) + " must start with its heading, \"" +
                           number + "\" and a title; found \"" + std::string(line.text) + "\"";
        if (page > 1) {
          what += "; does page " + std::to_string(page - 1) + " (lines " +
                  std::to_string(n - kPageLines) + " to " + std::to_string(n - 1) +
                  ") have exactly 15 lines?";
        }
        Add(faults, file, n, 1, what);
        return std::nullopt;
      }
      if (!CheckGlyphLine(line, file, "a heading may", kHeadingChars, "a heading holds", faults)) {
        return std::nullopt;
      }
    } else if (!CheckGlyphLine(line, file, "page lines", kPageLineChars, "a page line holds",
                               faults)) {
      return std::nullopt;
    }
    AppendCrLf(block, line.text);
  }
  // Checked after the pages: a page too long is better said by the heading
  // it pushed down.
  if (lines.size() > static_cast<std::size_t>(kPageTextLines)) {
    Add(faults, file, kPageTextLines + 1, 1,
        "the file has " + std::to_string(lines.size()) + " lines, " +
            std::to_string(lines.size() - kPageTextLines) + " too many: it holds " +
            std::to_string(kPageCount) + " pages of " + std::to_string(kPageLines) + " lines (" +
            std::to_string(kPageCount * kPageLines) +
            "), then at most 3 empty lines; is a page longer than 15 lines?");
    return std::nullopt;
  }
  if (faults.size() != before) return std::nullopt;
  return block;
}

std::optional<std::array<std::string, kMenuEntries>> CompileMenu(std::string_view text,
                                                                 const std::string& file,
                                                                 std::vector<Fault>& faults) {
  const std::vector<Line> lines = SplitLines(WithoutByteOrderMark(text));
  const auto count = static_cast<int>(lines.size());
  if (count != kMenuEntries) {
    const bool many = count > kMenuEntries;
    Add(faults, file, many ? kMenuEntries + 1 : std::max(count, 1), 1,
        "the file has " + Plural(count, "title", "titles") + ", " +
            std::to_string(many ? count - kMenuEntries : kMenuEntries - count) +
            (many ? " too many" : " too few") +
            ": the menu has 10 entries, one a line, pages 1 to 9 and then the one that ends "
            "the show");
    return std::nullopt;
  }
  std::array<std::string, kMenuEntries> titles;
  for (const Line& line : lines) {
    // True for an empty line and for one of spaces alone. A tab gets past this test and is refused
    // by CheckGlyphLine.
    if (line.text.find_first_not_of(' ') == std::string_view::npos) {
      Add(faults, file, line.number, 1, "the title is empty; every entry needs one");
      return std::nullopt;
    }
    if (!CheckGlyphLine(line, file, "menu titles", kMenuTitleChars, "a menu title holds", faults)) {
      return std::nullopt;
    }
    // The count was checked above, so line numbers run from 1 to kMenuEntries and the index stays
    // in range.
    titles[static_cast<std::size_t>(line.number - 1)] = std::string(line.text);
  }
  return titles;
}

namespace {

// Other spellings of the same glyphs that editors commonly produce.
struct Alias {
  char32_t codePoint;
  std::uint8_t byte;
};
constexpr std::array<Alias, 5> kCp437Aliases = {{
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2126, 0xEA},  // ohm sign for omega
    {0x2205, 0xED},  // empty set for phi
    {0x2208, 0xEE},  // element of for epsilon
}};

}  // namespace

// Gives the code page byte, or -1 when there is none. The main table is asked first and the
// aliases only after it. A result may be below 32, which callers must handle themselves.
int Cp437FromUnicode(char32_t codePoint) {
  if (codePoint == 0) return -1;
  if (const auto byte = UnicodeToCp437(codePoint)) return *byte;
  for (const Alias& alias : kCp437Aliases) {
    if (alias.codePoint == codePoint) return alias.byte;
  }
  return -1;
}

std::optional<Bytes> CompileExitArt(std::string_view text, const std::string& file,
                                    std::vector<Fault>& faults) {
  const std::vector<Line> lines = SplitLines(WithoutByteOrderMark(text));
  const auto count = static_cast<int>(lines.size());
  // Only too many lines are a fault; a shorter file gives a shorter block, and an empty file an
  // empty one.
  if (count > kExitArtMaxLines) {
    Add(faults, file, kExitArtMaxLines + 1, 1,
        "the art has " + std::to_string(count) + " lines, " +
            std::to_string(count - kExitArtMaxLines) + " too many: the text screen holds 25 lines");
    return std::nullopt;
  }
  Bytes block;
  for (const Line& line : lines) {
    const Decoded decoded = Decode(line.text);
    if (decoded.badColumn) {
      Add(faults, file, line.number, decoded.badColumn,
          "the bytes are not UTF-8 text; save the file as UTF-8");
      return std::nullopt;
    }
    const auto length = static_cast<int>(decoded.characters.size());
    // The length is in characters, each of which becomes one byte and one screen cell, though an
    // accented letter takes two bytes in the file.
    if (length > kExitArtColumns) {
      Add(faults, file, line.number, kExitArtColumns + 1,
          "the line is " + std::to_string(length) + " characters long, " +
              std::to_string(length - kExitArtColumns) +
              " too many: the exit screen holds 78 a line (the text screen's 80 columns, less "
              "the first and the last)");
      return std::nullopt;
    }
    for (int column = 1; column <= length; ++column) {
      const char32_t c = decoded.characters[static_cast<std::size_t>(column - 1)];
      const int byte = Cp437FromUnicode(c);
      if (byte < 0) {
        Add(faults, file, line.number, column,
            Named(c) +
                " is not in code page 437, the characters of the text screen (box drawing, "
                "blocks, shades, some accented letters, Greek and maths signs)");
        return std::nullopt;
      }
      // ShowExitArt skips bytes below 32, so such a character would silently leave a gap in the
      // art.
      if (byte < 32) {
        Add(faults, file, line.number, column,
            Named(c) + " is the picture of a control code, which the text screen leaves blank");
        return std::nullopt;
      }
      block.push_back(static_cast<std::uint8_t>(byte));
    }
    // Short lines are filled with spaces, so that every line takes its row.
    block.insert(block.end(), static_cast<std::size_t>(kExitArtColumns - length), ' ');
    // The 78 characters and these two bytes make 80, exactly one screen row. ShowExitArt puts byte
    // i into cell i + 1, so the second line starts at byte 80, cell 81, again one column in from
    // the left. Any other line length would make the rows drift sideways.
    block.push_back(13);
    block.push_back(10);
  }
  return block;
}

namespace {

// One row for each key. A row's position is also its index in seenOn and its place in KeyList, and
// a key added here becomes required, since CompileFacts demands every row.
struct FactField {
  std::string_view key;
  // The member of Facts that receives the value, so that one assignment in CompileFacts serves all
  // the keys.
  std::string Facts::*field;
  // Completes the messages for an empty or missing fact, after "give" and "with".
  std::string_view says;
};
constexpr std::array<FactField, 7> kFactFields = {{
    {"name", &Facts::name, "the party's name"},
    {"year", &Facts::year, "the year it takes place"},
    {"dates", &Facts::dates, "the days it runs"},
    {"place", &Facts::place, "where"},
    {"web", &Facts::web, "its web address"},
    {"description", &Facts::description, "one line about it"},
    {"contact", &Facts::contact, "the organisers' e-mail address"},
}};
// A fact stays on one line of a package description, a README, a page.
constexpr std::size_t kFactChars = 70;

// Removes spaces and tabs at both ends only; a text of nothing else becomes empty. The result is a
// view into the argument.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string KeyList() {
  std::string list;
  for (const FactField& f : kFactFields) list += (list.empty() ? "" : ", ") + std::string(f.key);
  return list;
}

}  // namespace

// Facts may come in any order, but each key must appear exactly once. Blank lines and lines whose
// first visible character is '#' are skipped; a '#' after a value belongs to the value.
std::optional<Facts> CompileFacts(std::string_view text, const std::string& file,
                                  std::vector<Fault>& faults) {
  Facts facts;
  // The line on which each key was found. Lines count from 1, so 0 means not seen yet.
  std::array<int, kFactFields.size()> seenOn{};
  for (const Line& line : SplitLines(WithoutByteOrderMark(text))) {
    const std::string_view trimmed = Trimmed(line.text);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    // The first '=' divides the line, so a value may contain others: "description = a=b" has the
    // value "a=b".
    const std::size_t equals = line.text.find('=');
    if (equals == std::string_view::npos) {
      Add(faults, file, line.number, 1,
          "a fact is a line \"key = value\"; the keys are " + KeyList());
      return std::nullopt;
    }
    const std::string_view key = Trimmed(line.text.substr(0, equals));
    const std::string_view value = Trimmed(line.text.substr(equals + 1));
    // 1-based, where the value starts (past the blanks after '=').
    const int valueColumn = static_cast<int>(std::min(
                                line.text.find_first_not_of(" \t", equals + 1), line.text.size())) +
                            1;
    // The table's size stands for "no such key" until a row matches.
    std::size_t index = kFactFields.size();
    for (std::size_t i = 0; i < kFactFields.size(); ++i) {
      if (kFactFields[i].key == key) index = i;
    }
    if (index == kFactFields.size()) {
      Add(faults, file, line.number, 1,
          "\"" + std::string(key) + "\" is not one of the facts: " + KeyList());
      return std::nullopt;
    }
    if (seenOn[index]) {
      Add(faults, file, line.number, 1,
          "\"" + std::string(key) + "\" is given twice; first on line " +
              std::to_string(seenOn[index]));
      return std::nullopt;
    }
    seenOn[index] = line.number;
    if (value.empty()) {
      // equals counts from 0, so adding 2 gives the 1-based column just after the sign: in "year
      // =" the sign is column 6 and the fault is at 7.
      Add(faults, file, line.number, static_cast<int>(equals) + 2,
          "\"" + std::string(key) + "\" is empty; give " + std::string(kFactFields[index].says));
      return std::nullopt;
    }
    const Decoded decoded = Decode(value);
    if (decoded.badColumn) {
      // Both columns count from 1, hence the - 1: a value starting at column 8 whose second
      // character is broken is reported at column 9. The part before the value is a known ASCII
      // key, blanks and '=', so its bytes and characters agree.
      Add(faults, file, line.number, valueColumn + decoded.badColumn - 1,
          "the bytes are not UTF-8 text; save the file as UTF-8");
      return std::nullopt;
    }
    for (std::size_t i = 0; i < decoded.characters.size(); ++i) {
      const char32_t c = decoded.characters[i];
      // Tabs around a value were trimmed off, but one inside it is below 32 and is refused.
      if (c < 32 || c == '<' || c == '>' || c == '&' || c == '"' || c == '\\' || c == '$' ||
          c == '`' || c == ';') {
        Add(faults, file, line.number, valueColumn + static_cast<int>(i),
            Named(c) +
                " cannot go into a fact: the facts land in web pages, desktop files and "
                "shell scripts; leave out < > & \" \\ $ ` ; and control characters");
        return std::nullopt;
      }
    }
    // Counted in decoded characters, so an accented letter uses up one of them, not two.
    if (decoded.characters.size() > kFactChars) {
      Add(faults, file, line.number, valueColumn + static_cast<int>(kFactChars),
          "\"" + std::string(key) + "\" is " + std::to_string(decoded.characters.size()) +
              " characters long, " + std::to_string(decoded.characters.size() - kFactChars) +
              " too many: a fact holds 70");
      return std::nullopt;
    }
    if (key == "year" &&
        (value.size() != 4 || value.find_first_not_of("0123456789") != std::string_view::npos)) {
      Add(faults, file, line.number, valueColumn,
          "the year is four digits, such as 2027; found \"" + std::string(value) + "\"");
      return std::nullopt;
    }
    if (key == "name") {
      bool letterOrDigit = false;
      // The cast matters: a char from a UTF-8 sequence can be negative, and std::isalnum is
      // undefined for such values.
      for (const char c : value) letterOrDigit |= std::isalnum(static_cast<unsigned char>(c)) != 0;
      if (!letterOrDigit) {
        Add(faults, file, line.number, valueColumn,
            "the name needs a letter or a digit (ASCII): the release files are named after it");
        return std::nullopt;
      }
    }
    // Checks the shape only: an '@' somewhere and no space.
    if (key == "contact" &&
        (value.find('@') == std::string_view::npos || value.find(' ') != std::string_view::npos)) {
      Add(faults, file, line.number, valueColumn,
          "the contact is an e-mail address, such as orga@example.org; found \"" +
              std::string(value) + "\"");
      return std::nullopt;
    }
    // The comparison is case-sensitive, and substr makes it work for values shorter than the
    // prefix.
    if (key == "web" && value.substr(0, 8) != "https://" && value.substr(0, 7) != "http://") {
      Add(faults, file, line.number, valueColumn,
          "the web address starts with https:// (or http://); found \"" + std::string(value) +
              "\"");
      return std::nullopt;
    }
    // Reached only after every check on this line, and the value is copied, so the facts do not
    // depend on the text afterwards.
    facts.*kFactFields[index].field = std::string(value);
  }
  // Absence can only be known once all lines are read. There is no line to point at, so the fault
  // carries 0, and the first missing key in table order is the one reported.
  for (std::size_t i = 0; i < kFactFields.size(); ++i) {
    if (!seenOn[i]) {
      Add(faults, file, 0, 0,
          "\"" + std::string(kFactFields[i].key) + "\" is missing: add a line \"" +
              std::string(kFactFields[i].key) + " = ...\" with " +
              std::string(kFactFields[i].says));
      return std::nullopt;
    }
  }
  return facts;
}

}  // namespace invtro::content
