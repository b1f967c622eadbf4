// invtro_titlegen [output]: paints the shipped title picture, lettered with
// the facts of content/party.txt, and writes it as a 320x200, 256-colour PCX
// file, by default into the source tree's content folder. The output is the
// same, byte for byte, on every run.
#include <string>

#include "party_facts.hpp"
#include "titlegen/pcx.hpp"
#include "titlegen/quantize.hpp"
#include "titlegen/scene.hpp"
#include "write_asset.hpp"

int main(int argc, char** argv) {
  return invtro::WriteAsset(argc, argv, "invtro_titlegen", INVTRO_ASSETS_DIR "/vesk!low.pcx", [] {
    using namespace invtro::titlegen;
    const invtro::content::Facts facts = invtro::ShippedPartyFacts();
    return EncodePcx(Quantize(PaintTitle(WordsOf(facts))));
  });
}
