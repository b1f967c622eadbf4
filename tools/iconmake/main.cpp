// invtro_iconmake PICTURE.pcx FOLDER SIZE...: writes the program's icon, made
// from the title picture (icon.hpp), as FOLDER/<SIZE>x<SIZE>/apps/invtro.png
// for each size: the layout of an icon theme (share/icons/hicolor).
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "iconmake/icon.hpp"

namespace {

// Returns false when the file cannot be opened, libpng reports an error or the last bytes cannot
// be flushed; the file is closed on every return by its owner.
bool WritePng(const std::filesystem::path& path, const invtro::iconmake::RgbImage& image) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                       &std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // With no error handlers given, libpng reports a failure in the calls below by jumping back
  // here, where setjmp then returns nonzero. The null test comes first because png_jmpbuf needs a
  // valid png.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.rgb.data() + static_cast<std::size_t>(y * image.width) * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushing here brings out a failure to write the buffered bytes, as on a full disk; the result
  // of the closing fclose is not looked at.
  return std::fflush(file.get()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: invtro_iconmake PICTURE.pcx FOLDER SIZE...\n";
    return 2;
  }
  const auto title = invtro::iconmake::ReadTitlePicture(argv[1], "invtro_iconmake");
  if (!title) return 1;
  for (int i = 3; i < argc; ++i) {
    // Text that is no number gives 0 and is turned down with the other bad sizes. Sizes are
    // checked one by one, so icons for those before a bad one are already written.
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size > 1024) {
      std::cerr << "invtro_iconmake: bad size " << argv[i] << '\n';
      return 2;
    }
    std::string square = std::to_string(size);
    square.append("x").append(std::to_string(size));
    const std::filesystem::path folder = std::filesystem::path(argv[2]) / square / "apps";
    // Folders that exist already are no error, so a repeated run replaces the icons in place.
    std::filesystem::create_directories(folder);
    if (!WritePng(folder / "invtro.png", invtro::iconmake::MakeIcon(*title, size))) {
      std::cerr << "invtro_iconmake: cannot write " << (folder / "invtro.png") << '\n';
      return 1;
    }
  }
  return 0;
}
