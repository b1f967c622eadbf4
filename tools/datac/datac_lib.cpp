#include "datac/datac_lib.hpp"

#include "platform/cp437.hpp"

#include <cstdio>
#include <optional>

namespace invtro::datac {

namespace {

struct Line {
  int number = 0;  // 1-based
  std::string_view text;
};

// Splits at LF. A CR before the LF is dropped so that a file saved with
// DOS line ends reads the same; a last line without LF still counts.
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

std::string Hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
  return buffer;
}

// "'A' (0x41)" for a printable code, "0x0A" for the others.
std::string CodeName(int code) {
  std::string name;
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

bool IsComment(std::string_view line) {
  return !line.empty() && line.front() == ';';
}

// A label line: "== X" for a printable character other than '=' and the
// space (which would be easy to misread), or "== 0xNN" for any code.
std::optional<int> ParseLabel(const Line& line, std::string_view file) {
  std::string_view text = line.text;
  if (text.substr(0, 3) != "== ") return std::nullopt;
  const std::string_view label = text.substr(3);
  if (label.size() > 2 && (label.substr(0, 2) == "0x" || label.substr(0, 2) == "0X")) {
    int code = 0;
    for (const char c : label.substr(2)) {
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0 || code > 0xFF) {
        throw DataError(file, line.number,
                        "label " + Quoted(label) + " is not a hex code from 0x00 to 0xFF");
      }
      code = code * 16 + digit;
    }
    if (code > 0xFF) {
      throw DataError(file, line.number,
                      "label " + Quoted(label) + " is not a hex code from 0x00 to 0xFF");
    }
    return code;
  }
  if (label.size() == 1) {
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

Bytes CompileGlyphs(std::string_view text, std::string_view file, int firstCode, int glyphCount,
                    int rows) {
  const std::vector<Line> lines = SplitLines(text);
  const int lastCode = firstCode + glyphCount - 1;
  Bytes glyphs;
  glyphs.reserve(static_cast<std::size_t>(glyphCount * rows));
  int expected = firstCode;
  std::size_t i = 0;
  auto skipComments = [&] {
    while (i < lines.size() && IsComment(lines[i].text)) ++i;
  };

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
    if (*code > lastCode || expected > lastCode) {
      throw DataError(file, labelLine.number,
                      "glyph " + CodeName(*code) + " is past the last code of this file, " +
                          CodeName(lastCode));
    }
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
      if (i == lines.size() || IsBlank(lines[i].text) || lines[i].text.substr(0, 2) == "==") {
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
        if (c == '#') bits = static_cast<std::uint8_t>(bits | (0x80u >> column));
      }
      glyphs.push_back(bits);
      ++i;
    }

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

  if (expected <= lastCode) {
    throw DataError(file, lines.empty() ? 0 : lines.back().number,
                    "the file ends before glyph " + CodeName(expected) + "; it must hold " +
                        std::to_string(glyphCount) + " glyphs, " + CodeName(firstCode) + " to " +
                        CodeName(lastCode));
  }
  return glyphs;
}

const std::array<std::string_view, kPageCount> kPageHeadings = {
    "1.Time and Place",       "2.In General", "3.How to take part",
    "4. Main Rules",          "5. Compos",    "6. Prizes",
    "7. Contact Information", "8. Credits",   "9. Greets"};

Bytes CompilePages(std::string_view text, std::string_view file) {
  const std::vector<Line> lines = SplitLines(text);
  Bytes block;
  for (const Line& line : lines) {
    const int n = line.number;
    if (n > kPageTextLines) {
      throw DataError(file, n,
                      "the file has " + std::to_string(lines.size()) + " lines; it must have " +
                          std::to_string(kPageTextLines) + " (" + std::to_string(kPageCount) +
                          " pages of " + std::to_string(kPageLines) + " lines, then " +
                          std::to_string(kTrailingEmptyLines) + " empty lines)");
    }
    for (std::size_t column = 0; column < line.text.size(); ++column) {
      const auto c = static_cast<unsigned char>(line.text[column]);
      if (c < 32 || c > 125) {
        std::string what = c == '\t' ? "a tab" : c >= 128 ? "a non-ASCII byte" : "character";
        throw DataError(file, n,
                        "column " + std::to_string(column + 1) + ": " + what + " (" + Hex(c, 2) +
                            ") has no glyph; page text uses codes 32 to 125");
      }
    }
    if (line.text.size() > kPageLineMaxChars) {
      throw DataError(file, n,
                      "line is " + std::to_string(line.text.size()) + " characters long; at most " +
                          std::to_string(kPageLineMaxChars) + " fit on the screen");
    }
    if (n <= kPageCount * kPageLines && (n - 1) % kPageLines == 0) {
      const int page = (n - 1) / kPageLines;
      const std::string_view heading = kPageHeadings[static_cast<std::size_t>(page)];
      if (line.text != heading) {
        std::string problem = "page " + std::to_string(page + 1) + " must start with its heading " +
                              Quoted(heading) + ", found " + Quoted(line.text);
        if (page > 0) {
          problem += "; does page " + std::to_string(page) + " (lines " +
                     std::to_string(n - kPageLines) + " to " + std::to_string(n - 1) +
                     ") have exactly " + std::to_string(kPageLines) + " lines?";
        }
        throw DataError(file, n, problem);
      }
    }
    if (n > kPageCount * kPageLines && !line.text.empty()) {
      throw DataError(file, n,
                      "the " + std::to_string(kTrailingEmptyLines) +
                          " lines after page 9 must be empty; does page 9 have more than " +
                          std::to_string(kPageLines) + " lines?");
    }
    block.insert(block.end(), line.text.begin(), line.text.end());
    block.push_back(13);
    block.push_back(10);
  }
  if (lines.size() < static_cast<std::size_t>(kPageTextLines)) {
    throw DataError(file, lines.empty() ? 0 : lines.back().number,
                    "the file has " + std::to_string(lines.size()) + " lines; it must have " +
                        std::to_string(kPageTextLines) + " (" + std::to_string(kPageCount) +
                        " pages of " + std::to_string(kPageLines) + " lines, then " +
                        std::to_string(kTrailingEmptyLines) +
                        " empty lines; an editor may have dropped empty lines at the end)");
  }
  return block;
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

// Decodes one UTF-8 character from the front of text; nullopt when the
// bytes are not well-formed UTF-8.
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
    return std::nullopt;
  }
  if (text.size() < static_cast<std::size_t>(extra) + 1) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3Fu);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  text.remove_prefix(static_cast<std::size_t>(extra) + 1);
  return value;
}

std::string UnicodeName(char32_t codePoint) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(codePoint));
  return buffer;
}

}  // namespace

int Cp437FromUnicode(char32_t codePoint) {
  if (codePoint == 0) return -1;
  if (const auto byte = UnicodeToCp437(codePoint)) return *byte;
  for (const Alias& alias : kCp437Aliases) {
    if (alias.codePoint == codePoint) return alias.byte;
  }
  return -1;
}

Bytes CompileExitArt(std::string_view text, std::string_view file) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark
  const std::vector<Line> lines = SplitLines(text);
  if (lines.size() != static_cast<std::size_t>(kExitArtLines)) {
    const int where = lines.size() > static_cast<std::size_t>(kExitArtLines)
                          ? kExitArtLines + 1
                          : (lines.empty() ? 0 : lines.back().number);
    throw DataError(file, where,
                    "the art has " + std::to_string(lines.size()) + " lines; it must have " +
                        std::to_string(kExitArtLines));
  }
  Bytes block;
  block.reserve(kExitArtBytes);
  for (const Line& line : lines) {
    std::string_view rest = line.text;
    int column = 0;
    while (!rest.empty()) {
      ++column;
      const std::optional<char32_t> codePoint = DecodeUtf8(rest);
      if (!codePoint) {
        throw DataError(file, line.number,
                        "column " + std::to_string(column) + ": the bytes are not valid UTF-8");
      }
      if (column > kExitArtColumns) continue;  // counted for the length message below
      const int byte = Cp437FromUnicode(*codePoint);
      const std::string where = "column " + std::to_string(column) + ": ";
      if (byte < 0) {
        throw DataError(file, line.number,
                        where + UnicodeName(*codePoint) +
                            " has no form in code page 437, the character set of the text "
                            "screen");
      }
      if (byte < 32) {
        throw DataError(file, line.number,
                        where + UnicodeName(*codePoint) + " is code page 437 byte " +
                            Hex(static_cast<unsigned>(byte), 2) +
                            ", a control code that the exit screen leaves blank");
      }
      if (column <= 2 && byte != ' ') {
        throw DataError(file, line.number,
                        where + "the first two characters of every line must be spaces");
      }
      block.push_back(static_cast<std::uint8_t>(byte));
    }
    if (column != kExitArtColumns) {
      throw DataError(file, line.number,
                      "line has " + std::to_string(column) + " characters; every line must have " +
                          std::to_string(kExitArtColumns));
    }
    block.push_back(13);
    block.push_back(10);
  }
  return block;
}

namespace {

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

void CheckSize(const Bytes& bytes, std::size_t expected, std::string_view what) {
  if (bytes.size() != expected) {
    throw std::logic_error(std::string(what) + " is " + std::to_string(bytes.size()) +
                           " bytes, not " + std::to_string(expected));
  }
}

}  // namespace

std::string GenerateSource(const Blocks& blocks) {
  CheckSize(blocks.romFont, static_cast<std::size_t>(kRomFontGlyphs) * 8, "the ROM font");
  CheckSize(blocks.programGlyphs, static_cast<std::size_t>(kProgramGlyphCount) * 8,
            "the program glyphs");
  CheckSize(blocks.textFont, static_cast<std::size_t>(kTextFontGlyphs * kTextFontRows),
            "the text font");
  CheckSize(blocks.exitArt, kExitArtBytes, "the exit art");

  std::string out =
      "// Generated by datac from the files in src/data. Edit those, not this.\n"
      "#include \"data/data.hpp\"\n\n"
      "namespace invtro::data {\n\n";
  AppendArray(out, "const std::array<std::uint8_t, 1024> RomFont", blocks.romFont);
  AppendArray(out, "const std::array<std::uint8_t, 752> ProgramGlyphs", blocks.programGlyphs);
  AppendArray(out, "const std::array<std::uint8_t, 4096> TextFont", blocks.textFont);
  AppendArray(out, "const std::array<std::uint8_t, 1360> ExitArtBlock", blocks.exitArt);
  out += "namespace {\n\n";
  AppendArray(out,
              "constexpr std::array<std::uint8_t, " + std::to_string(blocks.pageText.size()) +
                  "> kPageTextBlock",
              blocks.pageText);
  out +=
      "}  // namespace\n\n"
      "std::span<const std::uint8_t> PageTextBlock() { return kPageTextBlock; }\n\n"
      "}  // namespace invtro::data\n";
  return out;
}

}  // namespace invtro::datac
