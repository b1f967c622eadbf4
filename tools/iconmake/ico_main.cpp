// invtro_icomake PICTURE.pcx OUTPUT.ico SIZE...: the Windows program's icon,
// made from the title picture as the other icons are (icon.hpp), one image
// for each size. Needs no library, so that the Windows build runs it too.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "iconmake/ico.hpp"
#include "iconmake/icon.hpp"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: invtro_icomake PICTURE.pcx OUTPUT.ico SIZE...\n";
    return 2;
  }
  const auto title = invtro::iconmake::ReadTitlePicture(argv[1], "invtro_icomake");
  if (!title) return 1;
  std::vector<invtro::iconmake::RgbImage> images;
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size > 256) {
      std::cerr << "invtro_icomake: bad size " << argv[i] << '\n';
      return 2;
    }
    images.push_back(invtro::iconmake::MakeIcon(*title, size));
  }
  const std::vector<std::uint8_t> ico = invtro::iconmake::MakeIco(images);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
  if (!out.flush()) {
    std::cerr << "invtro_icomake: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
