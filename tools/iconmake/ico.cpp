#include "iconmake/ico.hpp"

#include <cstddef>

namespace invtro::iconmake {
namespace {

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A bitmap of the image: BITMAPINFOHEADER (its height counts the mask too),
// BGRA rows from the bottom, then the AND mask's rows of 32-bit words.
std::vector<std::uint8_t> Bitmap(const RgbImage& image) {
  std::vector<std::uint8_t> out;
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(image.width));
  Put32(out, static_cast<std::uint32_t>(2 * image.height));
  Put16(out, 1);                              // planes
  Put16(out, 32);                             // bits a pixel
  for (int i = 0; i < 6; ++i) Put32(out, 0);  // BI_RGB, sizes, resolution, colours
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* rgb =
          image.rgb.data() + (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 3;
      out.insert(out.end(), {rgb[2], rgb[1], rgb[0], 255});
    }
  }
  const std::size_t maskRow = (std::size_t(image.width) + 31) / 32 * 4;
  out.resize(out.size() + maskRow * std::size_t(image.height), 0);
  return out;
}

}  // namespace

std::vector<std::uint8_t> MakeIco(const std::vector<RgbImage>& images) {
  std::vector<std::vector<std::uint8_t>> bitmaps;
  for (const RgbImage& image : images) bitmaps.push_back(Bitmap(image));
  std::vector<std::uint8_t> out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon
  Put16(out, static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // 256 is written as 0.
    out.push_back(static_cast<std::uint8_t>(images[i].width));
    out.push_back(static_cast<std::uint8_t>(images[i].height));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(bitmaps[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(bitmaps[i].size());
  }
  for (const auto& bitmap : bitmaps) out.insert(out.end(), bitmap.begin(), bitmap.end());
  return out;
}

}  // namespace invtro::iconmake
