// invtro_titlemake OUTPUT.pcx < PICTURE.rgb: turns a 320x200 picture of raw
// 8-bit red, green, blue bytes (rows from the top; 192,000 bytes) into the
// show's title picture, a 320x200 PCX in 256 colours with the palette fit to
// the picture (the title generator's own quantiser and writer).
// tools/titlemake.sh feeds it any picture through ffmpeg.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "titlegen/image.hpp"
#include "titlegen/pcx.hpp"
#include "titlegen/quantize.hpp"
#include "write_asset.hpp"

int main(int argc, char** argv) {
  using namespace invtro::titlegen;
  if (argc != 2) {
    std::cerr << "usage: invtro_titlemake OUTPUT.pcx < PICTURE.rgb (320x200, 8-bit RGB)\n";
    return 2;
  }
  std::freopen(nullptr, "rb", stdin);
  const std::vector<unsigned char> rgb((std::istreambuf_iterator<char>(std::cin)),
                                       std::istreambuf_iterator<char>());
  constexpr std::size_t kBytes = static_cast<std::size_t>(kWidth * kHeight * 3);
  if (rgb.size() != kBytes) {
    std::cerr << "invtro_titlemake: the input is " << rgb.size() << " bytes, not " << kBytes
              << " (320x200 pixels of red, green and blue)\n";
    return 2;
  }
  Image image;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = {static_cast<double>(rgb[3 * i]), static_cast<double>(rgb[3 * i + 1]),
                       static_cast<double>(rgb[3 * i + 2])};
  }
  return invtro::WriteAsset(argc, argv, "invtro_titlemake", argv[1],
                            [&] { return EncodePcx(Quantize(image)); });
}
