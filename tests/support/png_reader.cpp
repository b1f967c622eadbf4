#include "support/png_reader.hpp"

#include <png.h>

#include <cstdio>
#include <memory>

namespace invtro::test {

std::optional<IndexedPicture> ReadIndexedPng(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  auto picture = std::make_unique<IndexedPicture>();
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  const bool shape = png_get_image_width(png, info) == kScreenWidth &&
                     png_get_image_height(png, info) == kScreenHeight &&
                     png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
                     png_get_bit_depth(png, info) == 8;
  png_colorp colours = nullptr;
  int count = 0;
  if (!shape || png_get_PLTE(png, info, &colours, &count) == 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  for (int i = 0; i < count && i < 256; ++i) {
    picture->palette[static_cast<std::size_t>(i)] = {colours[i].red, colours[i].green,
                                                     colours[i].blue};
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    png_read_row(png, picture->indices.data() + y * kScreenWidth, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return *picture;
}

}  // namespace invtro::test
