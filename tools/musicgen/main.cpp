// invtro_musicgen [output]: composes the show's module and writes it as an
// S3M file, by default into the source tree's assets folder. The output is
// the same, byte for byte, on every run.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "s3m_writer.hpp"
#include "song.hpp"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : INVTRO_ASSETS_DIR "/WUXINV.S3M";
  try {
    const std::vector<std::uint8_t> bytes =
        invtro::musicgen::WriteS3m(invtro::musicgen::ComposeSong());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::cerr << "invtro_musicgen: cannot write " << path << '\n';
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "invtro_musicgen: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
