#include "support/png_reader.hpp"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace invtro::test {

std::optional<IndexedImage> ReadIndexedPngImage(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  auto image = std::make_unique<IndexedImage>();
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  const bool shape =
      png_get_image_width(png, info) <= 4096 && png_get_image_height(png, info) <= 4096 &&
      png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
  png_colorp colours = nullptr;
  int count = 0;
  if (!shape || png_get_PLTE(png, info, &colours, &count) == 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  image->width = static_cast<int>(png_get_image_width(png, info));
  image->height = static_cast<int>(png_get_image_height(png, info));
  for (int i = 0; i < count && i < 256; ++i) {
    image->palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  }
  image->indices.resize(static_cast<std::size_t>(image->width * image->height));
  for (int y = 0; y < image->height; ++y) {
    png_read_row(png, image->indices.data() + y * image->width, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return *image;
}

std::optional<IndexedPicture> ReadIndexedPng(const std::filesystem::path& path) {
  const std::optional<IndexedImage> image = ReadIndexedPngImage(path);
  if (!image || image->width != kScreenWidth || image->height != kScreenHeight) {
    return std::nullopt;
  }
  auto picture = std::make_unique<IndexedPicture>();
  std::copy(image->indices.begin(), image->indices.end(), picture->indices.begin());
  std::copy(image->palette.begin(), image->palette.end(), picture->palette.begin());
  return *picture;
}

}  // namespace invtro::test
