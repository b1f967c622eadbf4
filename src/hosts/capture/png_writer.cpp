#include "hosts/capture/png_writer.hpp"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "hosts/display/picture.hpp"

namespace invtro {

bool WriteIndexedPng(const std::filesystem::path& path,
                     std::span<const std::uint8_t, kPictureBytes> indices,
                     std::span<const DacColour, 256> dac, std::string& error) {
  return WriteIndexedPng(path, kScreenWidth, kScreenHeight, indices, dac, error);
}

bool WriteIndexedPng(const std::filesystem::path& path, int width, int height,
                     std::span<const std::uint8_t> indices, std::span<const DacColour> dac,
                     std::string& error) {
  if (width <= 0 || height <= 0 || indices.size() != static_cast<std::size_t>(width * height) ||
      dac.empty() || dac.size() > 256) {
    error = "no picture of that shape to write to " + path.string();
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                       &std::fclose);
  if (!file) {
    error = "cannot write " + path.string();
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    error = "out of memory writing " + path.string();
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "failed writing " + path.string();
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::array<DacColour, 256> padded{};
  std::copy(dac.begin(), dac.end(), padded.begin());
  const WidePalette wide = WidenPalette(padded, ChannelOrder::Rgba);
  std::array<png_color, 256> palette{};
  for (std::size_t i = 0; i < dac.size(); ++i) palette[i] = {wide[i][0], wide[i][1], wide[i][2]};
  png_set_PLTE(png, info, palette.data(), static_cast<int>(dac.size()));
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, indices.data() + y * width);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) {
    error = "failed writing " + path.string();
    return false;
  }
  return true;
}

}  // namespace invtro
