// invtro_musicgen [output]: composes the shipped module, its song name the
// party's ("Name 2027", from content/party.txt), and writes it as an S3M
// file, by default into the source tree's content folder. The output is the
// same, byte for byte, on every run.
#include <cctype>
#include <string>

#include "musicgen/s3m_writer.hpp"
#include "musicgen/song.hpp"
#include "party_facts.hpp"
#include "write_asset.hpp"

int main(int argc, char** argv) {
  return invtro::WriteAsset(argc, argv, "invtro_musicgen", INVTRO_ASSETS_DIR "/WUXINV.S3M", [] {
    const invtro::content::Facts facts = invtro::ShippedPartyFacts();
    // The name as a title: its first letter a capital, the rest small.
    std::string name = facts.name;
    for (std::size_t i = 1; i < name.size(); ++i) {
      name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    return invtro::musicgen::WriteS3m(invtro::musicgen::ComposeSong(name + " " + facts.year));
  });
}
