// invtro_titlegen [output]: paints the show's title picture and writes it as
// a 320x200, 256-colour PCX file, by default into the source tree's assets
// folder. The output is the same, byte for byte, on every run.
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "pcx.hpp"
#include "quantize.hpp"
#include "scene.hpp"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : INVTRO_ASSETS_DIR "/vesk!low.pcx";
  try {
    using namespace invtro::titlegen;
    const std::vector<std::uint8_t> bytes = EncodePcx(Quantize(PaintTitle()));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::cerr << "invtro_titlegen: cannot write " << path << '\n';
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "invtro_titlegen: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
