// datac: the build step that compiles src/data into one C++ source file.
//
//   datac --rom-font F --program-glyphs F --text-font F --pages F --exit-art F
//         --output OUT
//
// On a broken file it prints "file:line: error: what" and exits with 1,
// leaving no output behind so that the next build tries again.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "datac/datac_lib.hpp"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw invtro::datac::DataError(path, 0, "cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int Usage() {
  std::cerr << "usage: datac --rom-font F --program-glyphs F --text-font F --pages F --exit-art F"
               " --output OUT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  for (const char* name :
       {"--rom-font", "--program-glyphs", "--text-font", "--pages", "--exit-art", "--output"}) {
    if (!options.contains(name)) return Usage();
  }
  if (argc != 13) return Usage();

  const std::string output = options["--output"];
  try {
    namespace datac = invtro::datac;
    datac::Blocks blocks;
    const std::string romFont = options["--rom-font"];
    const std::string glyphs = options["--program-glyphs"];
    const std::string textFont = options["--text-font"];
    const std::string pages = options["--pages"];
    const std::string art = options["--exit-art"];
    blocks.romFont = datac::CompileGlyphs(ReadFile(romFont), romFont, datac::kRomFontFirst,
                                          datac::kRomFontGlyphs);
    blocks.programGlyphs = datac::CompileGlyphs(ReadFile(glyphs), glyphs, datac::kProgramGlyphFirst,
                                                datac::kProgramGlyphCount);
    blocks.textFont = datac::CompileGlyphs(ReadFile(textFont), textFont, datac::kTextFontFirst,
                                           datac::kTextFontGlyphs, datac::kTextFontRows);
    blocks.pageText = datac::CompilePages(ReadFile(pages), pages);
    blocks.exitArt = datac::CompileExitArt(ReadFile(art), art);

    const std::string temporary = output + ".tmp";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << datac::GenerateSource(blocks);
      if (!out) throw datac::DataError(temporary, 0, "cannot write the file");
    }
    std::filesystem::rename(temporary, output);
  } catch (const std::exception& error) {
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
