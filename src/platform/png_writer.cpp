#include "platform/png_writer.hpp"

#include <png.h>

#include <cerrno>

#include "platform/system_reason.hpp"

namespace invtro {

bool WriteIndexedPng(OutputFile& file, std::span<const std::uint8_t, kPictureBytes> indices,
                     const std::array<DacColour, 256>& dac, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    file.Fail("out of memory");
    error = file.Error();
    return false;
  }
  errno = 0;
  if (setjmp(png_jmpbuf(png))) {
    // libpng gives up on a failed write; the stream's call left the reason.
    png_destroy_write_struct(&png, &info);
    file.Fail(SystemReason(errno != 0 ? errno : EIO));
    error = file.Error();
    return false;
  }
  png_init_io(png, file.Stream());
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 256> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {WidenDac(dac[i].red), WidenDac(dac[i].green), WidenDac(dac[i].blue)};
  }
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  for (int y = 0; y < kScreenHeight; ++y) {
    png_write_row(png, indices.data() + y * kScreenWidth);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteIndexedPng(const std::filesystem::path& path,
                     std::span<const std::uint8_t, kPictureBytes> indices,
                     const std::array<DacColour, 256>& dac, std::string& error) {
  OutputFile file;
  return file.Open(path, error) && WriteIndexedPng(file, indices, dac, error) && file.Commit(error);
}

}  // namespace invtro
