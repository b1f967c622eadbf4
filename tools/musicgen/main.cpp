// invtro_musicgen [output]: composes the show's module and writes it as an
// S3M file, by default into the source tree's content folder. The output is
// the same, byte for byte, on every run.
#include "musicgen/s3m_writer.hpp"
#include "musicgen/song.hpp"
#include "write_asset.hpp"

int main(int argc, char** argv) {
  return invtro::WriteAsset(argc, argv, "invtro_musicgen", INVTRO_ASSETS_DIR "/WUXINV.S3M", [] {
    return invtro::musicgen::WriteS3m(invtro::musicgen::ComposeSong());
  });
}
