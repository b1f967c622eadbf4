// invtro_titlegen [output]: paints the shipped title picture, lettered with
// the facts of content/party.txt, and writes it as a 320x200, 256-colour PCX
// file, by default into the source tree's content folder. The output is the
// same, byte for byte, on every run.
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/content.hpp"
#include "titlegen/pcx.hpp"
#include "titlegen/quantize.hpp"
#include "titlegen/scene.hpp"
#include "write_asset.hpp"

int main(int argc, char** argv) {
  return invtro::WriteAsset(argc, argv, "invtro_titlegen", INVTRO_ASSETS_DIR "/vesk!low.pcx", [] {
    using namespace invtro::titlegen;
    const std::string file = INVTRO_ASSETS_DIR "/party.txt";
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::vector<invtro::content::Fault> faults;
    const auto facts = invtro::content::CompileFacts(text, file, faults);
    if (!facts) throw std::runtime_error(faults.front().Message());
    return EncodePcx(Quantize(PaintTitle(WordsOf(*facts))));
  });
}
