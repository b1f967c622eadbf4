/*
 * Turns drawn glyphs into packed bytes and writes the finished blocks out as C++ source text.
 * CompileGlyphs walks one index through the lines of a file and compares each label with the code
 * that is due. The first deviation throws DataError, so a block that is returned has its full
 * number of glyphs and rows. GenerateSource takes the blocks once they are all filled and checks
 * the sizes of the three faces before it writes anything. The functions share no state between
 * calls.
 */
#include "datac/datac_lib.hpp"

#include <cstdio>
#include <optional>

#include "content/content.hpp"

namespace invtro::datac {

namespace {

using content::Line;
using content::SplitLines;

// The digit count is a minimum width: Hex(10, 2) gives "0x0A", and a larger value simply takes
// more digits.
std::string Hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
  return buffer;
}

// "'A' (0x41)" for a printable code, "0x0A" for the others.
std::string CodeName(int code) {
  std::string name;
  // The space (32) and 127 are left out, since neither would be visible between the quotes.
  if (code > 32 && code < 127) name = std::string("'") + static_cast<char>(code) + "' (";
  name += Hex(static_cast<unsigned>(code), 2);
  if (code > 32 && code < 127) name += ")";
  return name;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted.push_back('"');
  return quoted;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The ';' must stand in the first column. An indented one makes the line neither a comment nor a
// valid label or row, so CompileGlyphs refuses it.
bool IsComment(std::string_view line) {
  return !line.empty() && line.front() == ';';
}

// A label line: "== X" for a printable character other than '=' and the
// space (which would be easy to misread), or "== 0xNN" for any code.
std::optional<int> ParseLabel(const Line& line, std::string_view file) {
  std::string_view text = line.text;
  // Anything without "== " in front is no label at all; the caller reports that with the code it
  // was waiting for. A bad label after the prefix throws here.
  if (text.substr(0, 3) != "== ") return std::nullopt;
  const std::string_view label = text.substr(3);
  if (label.size() > 2 && (label.substr(0, 2) == "0x" || label.substr(0, 2) == "0X")) {
    int code = 0;
    for (const char c : label.substr(2)) {
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      // Testing the code before it is multiplied keeps long labels from overflowing: "0x1000"
      // stops at its fourth digit, when the code is already 0x100.
      if (digit < 0 || code > 0xFF) {
        throw DataError(file, line.number,
                        "label " + Quoted(label) + " is not a hex code from 0x00 to 0xFF");
      }
      code = code * 16 + digit;
    }
    // The loop tests the code before adding a digit, so "0x100" comes out of it with 256 and has
    // to be caught here.
    if (code > 0xFF) {
      throw DataError(file, line.number,
                      "label " + Quoted(label) + " is not a hex code from 0x00 to 0xFF");
    }
    return code;
  }
  if (label.size() == 1) {
    // As unsigned char a byte above 127 stays positive, fails the range test below and ends at the
    // general error.
    const auto c = static_cast<unsigned char>(label.front());
    if (c == ' ') throw DataError(file, line.number, "write the space's label as \"== 0x20\"");
    if (c == '=') throw DataError(file, line.number, "write the label of '=' as \"== 0x3D\"");
    if (c > 32 && c < 127) return static_cast<int>(c);
  }
  throw DataError(file, line.number,
                  "label " + Quoted(label) +
                      " must be one printable ASCII character or a hex code such as 0x41");
}

}  // namespace

DataError::DataError(std::string_view file, int line, std::string_view problem)
    : std::runtime_error(std::string(file) + ":" + (line > 0 ? std::to_string(line) + ":" : "") +
                         " error: " + std::string(problem)),
      file_(file),
      line_(line),
      problem_(problem) {}

// Two counters carry the parse: i is the next unread line and expected the code that is due. Bytes
// are appended in the order read, so the strict sequence of labels is what puts each glyph at
// (code - firstCode) * rows.
Bytes CompileGlyphs(std::string_view text, std::string_view file, int firstCode, int glyphCount,
                    int rows) {
  const std::vector<Line> lines = SplitLines(text);
  const int lastCode = firstCode + glyphCount - 1;
  Bytes glyphs;
  glyphs.reserve(static_cast<std::size_t>(glyphCount * rows));
  int expected = firstCode;
  std::size_t i = 0;
  // Skips no blank lines, because inside a block a blank line means that the block has ended.
  auto skipComments = [&] {
    while (i < lines.size() && IsComment(lines[i].text)) ++i;
  };

  // Each round reads one whole block. The text may end only here, between blocks; ending inside
  // one is an error further down.
  while (true) {
    while (i < lines.size() && (IsBlank(lines[i].text) || IsComment(lines[i].text))) ++i;
    if (i == lines.size()) break;
    const Line& labelLine = lines[i];
    const std::optional<int> code = ParseLabel(labelLine, file);
    if (!code) {
      throw DataError(file, labelLine.number,
                      "expected the label line \"== ...\" of glyph " + CodeName(expected) +
                          ", found " + Quoted(labelLine.text));
    }
    // The second condition catches a block after the last glyph, when no code is due any more. The
    // checks below name the expected code and rely on it being in range.
    if (*code > lastCode || expected > lastCode) {
      throw DataError(file, labelLine.number,
                      "glyph " + CodeName(*code) + " is past the last code of this file, " +
                          CodeName(lastCode));
    }
    // With 'C' due, a 'B' is a repeat or out of order, while a 'D' means that 'C' was left out.
    if (*code < expected) {
      throw DataError(file, labelLine.number,
                      "glyph " + CodeName(*code) + " appears twice or out of order; glyph " +
                          CodeName(expected) + " is due here");
    }
    if (*code > expected) {
      throw DataError(file, labelLine.number,
                      "glyph " + CodeName(expected) + " is missing: found " + CodeName(*code) +
                          " where it is due");
    }
    ++i;

    for (int row = 0; row < rows; ++row) {
      skipComments();
      // A row cannot start with '=', so "==" here is the next label and the block is short. The
      // row counter then equals the number of rows already read.
      if (i == lines.size() || IsBlank(lines[i].text) || lines[i].text.substr(0, 2) == "==") {
        // At the end of the text there is no current line to name. The last one exists, as this
        // glyph's label has been read.
        const int where = i == lines.size() ? lines.back().number : lines[i].number;
        throw DataError(file, where,
                        "glyph " + CodeName(expected) + " has " + std::to_string(row) +
                            " rows; it needs " + std::to_string(rows));
      }
      const Line& rowLine = lines[i];
      if (rowLine.text.size() != 8) {
        throw DataError(file, rowLine.number,
                        "glyph " + CodeName(expected) + " row " + std::to_string(row) + " has " +
                            std::to_string(rowLine.text.size()) +
                            " characters; a row needs exactly 8");
      }
      std::uint8_t bits = 0;
      for (std::size_t column = 0; column < 8; ++column) {
        const char c = rowLine.text[column];
        if (c != '#' && c != '.') {
          throw DataError(file, rowLine.number,
                          "glyph " + CodeName(expected) + " row " + std::to_string(row) +
                              " column " + std::to_string(column) + ": " + Quoted({&c, 1}) +
                              " is neither '#' (ink) nor '.' (none)");
        }
        // Column 0 goes to bit 7: "#......#" gives 0x80 | 0x01 = 0x81.
        if (c == '#') bits = static_cast<std::uint8_t>(bits | (0x80u >> column));
      }
      glyphs.push_back(bits);
      ++i;
    }

    // Comments may follow the last row directly, but after them must come a blank line or the end
    // of the text.
    skipComments();
    if (i < lines.size() && !IsBlank(lines[i].text)) {
      const bool label = lines[i].text.substr(0, 2) == "==";
      throw DataError(file, lines[i].number,
                      label ? "put a blank line between two glyph blocks"
                            : "glyph " + CodeName(expected) + " has more than " +
                                  std::to_string(rows) + " rows");
    }
    ++expected;
  }

  // After the loop, expected is one past the last glyph read, or still firstCode if there was
  // none. A text without lines has no number to report, hence 0 for the whole file.
  if (expected <= lastCode) {
    throw DataError(file, lines.empty() ? 0 : lines.back().number,
                    "the file ends before glyph " + CodeName(expected) + "; it must hold " +
                        std::to_string(glyphCount) + " glyphs, " + CodeName(firstCode) + " to " +
                        CodeName(lastCode));
  }
  return glyphs;
}

namespace {

// The outer braces are for std::array and the inner ones for the array inside it. Lines break
// after 16 values and after the last, so 20 bytes make lines of 16 and 4.
void AppendArray(std::string& out, std::string_view declaration, const Bytes& bytes) {
  out += declaration;
  out += " = {{\n";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s0x%02X,", i % 16 == 0 ? "    " : " ", bytes[i]);
    out += buffer;
    if (i % 16 == 15 || i + 1 == bytes.size()) out += '\n';
  }
  out += "}};\n\n";
}

// Throws logic_error rather than DataError, as a block of the wrong size has no file or line to
// point to.
void CheckSize(const Bytes& bytes, std::size_t expected, std::string_view what) {
  if (bytes.size() != expected) {
    throw std::logic_error(std::string(what) + " is " + std::to_string(bytes.size()) +
                           " bytes, not " + std::to_string(expected));
  }
}

}  // namespace

// The array sizes written below are fixed numbers: 128 * 8 = 1024, 94 * 8 = 752 and 256 * 16 =
// 4096. The checks come first because C++ fills a short initializer with zeros, so a block with
// missing bytes would still compile.
std::string GenerateSource(const Blocks& blocks) {
  CheckSize(blocks.romFont, static_cast<std::size_t>(kRomFontGlyphs) * 8, "the ROM font");
  CheckSize(blocks.programGlyphs, static_cast<std::size_t>(kProgramGlyphCount) * 8,
            "the program glyphs");
  CheckSize(blocks.textFont, static_cast<std::size_t>(kTextFontGlyphs * kTextFontRows),
            "the text font");

  std::string out =
      "// Generated by datac from the content folder and src/data. Edit those, not this.\n"
      "#include \"data/data.hpp\"\n\n"
      "namespace invtro::data {\n\n";
  AppendArray(out, "const std::array<std::uint8_t, 1024> RomFont", blocks.romFont);
  AppendArray(out, "const std::array<std::uint8_t, 752> ProgramGlyphs", blocks.programGlyphs);
  AppendArray(out, "const std::array<std::uint8_t, 4096> TextFont", blocks.textFont);
  out += "namespace {\n\n";
  // The page text and the exit art vary in length, so their own size goes into the type and
  // callers get a span without a fixed extent.
  AppendArray(out,
              "constexpr std::array<std::uint8_t, " + std::to_string(blocks.pageText.size()) +
                  "> kPageTextBlock",
              blocks.pageText);
  AppendArray(out,
              "constexpr std::array<std::uint8_t, " + std::to_string(blocks.exitArt.size()) +
                  "> kExitArtBlock",
              blocks.exitArt);
  // Every byte escaped: a title may hold quotes or backslashes.
  out += "constexpr std::array<std::string_view, " + std::to_string(blocks.menuTitles.size()) +
         "> kMenuTitles = {\n";
  for (const std::string& title : blocks.menuTitles) {
    out += "    std::string_view(\"";
    for (const char c : title) {
      char buffer[8];
      // A \x escape takes in all hex digits that follow, so a plain 'B' after "\x41" would become
      // part of it; with every byte escaped, a backslash or the closing quote comes next. The cast
      // keeps bytes above 127 from being sign-extended to eight digits.
      std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(c));
      out += buffer;
    }
    // The explicit length keeps a title whole even if it holds a zero byte, where a string_view
    // made from the literal alone would stop.
    out += "\", " + std::to_string(title.size()) + "),\n";
  }
  // The span of extent 10 converts only from an array of exactly 10 elements, so another number of
  // titles makes the generated source fail to compile.
  out +=
      "};\n\n"
      "}  // namespace\n\n"
      "std::span<const std::uint8_t> PageTextBlock() { return kPageTextBlock; }\n"
      "std::span<const std::uint8_t> ExitArtBlock() { return kExitArtBlock; }\n"
      "std::span<const std::string_view, 10> MenuTitles() { return kMenuTitles; }\n\n"
      "}  // namespace invtro::data\n";
  return out;
}

}  // namespace invtro::datac
