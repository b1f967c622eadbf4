// datac: the build step that compiles the faces of src/data and a content
// folder into one C++ source file.
//
//   datac --rom-font F --program-glyphs F --text-font F --content DIR
//         --output OUT
//
// On a broken face it prints "file:line: error: what" and exits with 1; on a
// content folder with faults, every fault as "file:line:column: error: what"
// and exits with 2, as `invtro --content DIR --check` does. It leaves no
// output behind, so that the next build tries again.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "content/content.hpp"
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
  std::cerr << "usage: datac --rom-font F --program-glyphs F --text-font F --content DIR"
               " --output OUT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  for (const char* name :
       {"--rom-font", "--program-glyphs", "--text-font", "--content", "--output"}) {
    if (!options.contains(name)) return Usage();
  }
  if (argc != 11) return Usage();

  const std::string output = options["--output"];
  try {
    namespace datac = invtro::datac;
    datac::Blocks blocks;
    const std::string romFont = options["--rom-font"];
    const std::string glyphs = options["--program-glyphs"];
    const std::string textFont = options["--text-font"];
    blocks.romFont = datac::CompileGlyphs(ReadFile(romFont), romFont, datac::kRomFontFirst,
                                          datac::kRomFontGlyphs);
    blocks.programGlyphs = datac::CompileGlyphs(ReadFile(glyphs), glyphs, datac::kProgramGlyphFirst,
                                                datac::kProgramGlyphCount);
    blocks.textFont = datac::CompileGlyphs(ReadFile(textFont), textFont, datac::kTextFontFirst,
                                           datac::kTextFontGlyphs, datac::kTextFontRows);
    const invtro::content::Loaded loaded = invtro::content::LoadFolder(options["--content"]);
    if (!loaded.folder) {
      std::error_code ignored;
      std::filesystem::remove(output, ignored);
      for (const auto& fault : loaded.faults) std::cerr << fault.Message() << '\n';
      return 2;
    }
    const invtro::content::Texts& texts = loaded.folder->texts;
    blocks.pageText = texts.pageText;
    blocks.exitArt = texts.exitArt;
    blocks.menuTitles.assign(texts.menuTitles.begin(), texts.menuTitles.end());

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
