// invtro_fontconv [output [font]]: writes src/data/text_font.txt, the 8x16
// face of the VGA text screen, from a bitmap font installed by a Debian
// package: by default the bold 8x16 Terminus face of xfonts-terminus. Each
// code page 437 byte takes the glyph of its Unicode form, by the table the
// text screen itself uses; the output is the same, byte for byte, on every
// run with the same font.
//
// Written in C++ rather than as a script so that it builds and runs with the
// rest of the project, links the program's own code page table instead of a
// copy of it, and needs nothing beyond zlib, which libpng already brings.
#include <zlib.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "fontconv/pcf.hpp"
#include "platform/cp437.hpp"
#include "write_asset.hpp"

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/X11/misc/ter-u16b_unicode.pcf.gz";

constexpr const char* kHeader =
    "; The 8x16 face of the VGA text screen: all 256 codes of code page 437, in\n"
    "; order. Written by tools/fontconv (invtro_fontconv) from the bold 8x16\n"
    "; face of Terminus Font 4.48 by Dimitar Toshkov Zhekov, as the Debian\n"
    "; package xfonts-terminus 4.48-3.1 installs it (ter-u16b_unicode.pcf.gz),\n"
    "; under the SIL Open Font License 1.1: see text_font.LICENSE. This file is a\n"
    "; modified version in that licence's sense and goes by no font name of its\n"
    "; own. Change it by changing the tool and running it again.\n"
    ";\n"
    "; A block is a label line and 16 rows of 8 pixels, top row first: '#' is\n"
    "; ink, '.' none. The label is the character itself (\"== A\") or its code in\n"
    "; hex (\"== 0xC9\"); the comment above a block names the Unicode character\n"
    "; whose glyph it is. The text screen adds a ninth column to every cell.\n";

std::vector<std::uint8_t> ReadGzip(const std::string& path) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) throw std::runtime_error("cannot open " + path);
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  int n = 0;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool failed = n < 0;
  gzclose(in);
  if (failed) throw std::runtime_error("cannot decompress " + path);
  return bytes;
}

std::string Hex(unsigned value, const char* format) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string TextFont(const std::string& fontPath) {
  const invtro::fontconv::PcfFont font(ReadGzip(fontPath));
  std::string out = kHeader;
  for (unsigned code = 0; code < 256; ++code) {
    const char32_t codePoint = invtro::Cp437ToUnicode(static_cast<std::uint8_t>(code));
    const auto glyph = font.Glyph(codePoint);
    if (!glyph) {
      throw std::runtime_error(fontPath + " has no glyph for " +
                               Hex(static_cast<unsigned>(codePoint), "U+%04X") + " (code " +
                               Hex(code, "0x%02X") + ")");
    }
    out += '\n';
    const bool plain = code > 0x20 && code < 0x7F;
    if (!plain) {
      out += "; " + Hex(static_cast<unsigned>(codePoint), "U+%04X");
      if (codePoint > 0x20 && codePoint != 0xA0) {
        out += ' ';
        invtro::AppendUtf8(out, codePoint);
      }
      out += '\n';
    }
    out += "== ";
    out += plain && code != '=' ? std::string(1, static_cast<char>(code)) : Hex(code, "0x%02X");
    out += '\n';
    for (const std::uint8_t row : *glyph) {
      for (int x = 0; x < 8; ++x) out += (row >> (7 - x)) & 1 ? '#' : '.';
      out += '\n';
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string fontPath = argc > 2 ? argv[2] : kDefaultFont;
  return invtro::WriteAsset(argc, argv, "invtro_fontconv", INVTRO_DATA_DIR "/text_font.txt",
                            [&fontPath] {
                              const std::string text = TextFont(fontPath);
                              return std::vector<std::uint8_t>(text.begin(), text.end());
                            });
}
