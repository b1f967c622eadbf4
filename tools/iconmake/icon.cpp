/*
 * Turns a palette-based PCX picture into a square RGB icon by area averaging. ReadTitlePicture
 * loads the bytes and hands them to DecodePcx, which expands the run-length encoded pixels and
 * looks each one up in the palette. MakeIcon then picks the crop for ScaleToSquare, which blends
 * picture pixels by weights that AreaWeights works out separately for columns and rows. No state
 * is kept between calls, so one decoded picture can serve many sizes.
 */
#include "iconmake/icon.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <iterator>

namespace invtro::iconmake {

namespace {

constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kPaletteBytes = 768;

int U16(const std::vector<std::uint8_t>& file, std::size_t at) {
  return file[at] | file[at + 1] << 8;
}

// How much of each source cell [k, k+1) lies in the output cell
// [i * step, (i + 1) * step), for a span of `from` cells onto `to`.
struct Weight {
  int source;
  double amount;
};
// The weights of one output cell add up to 1 but for rounding, so a flat colour keeps its value.
// With from 3 and to 2 the step is 1.5: cell 0 takes source 0 at 1 / 1.5 = 0.67 and source 1 at
// 0.5 / 1.5 = 0.33, and cell 1 takes source 1 at 0.33 and source 2 at 0.67.
std::vector<std::vector<Weight>> AreaWeights(int from, int to) {
  std::vector<std::vector<Weight>> weights(static_cast<std::size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double start = i * step;
    const double end = start + step;
    // The bound on from keeps a rounding error in end from reaching past the last source cell.
    for (int k = static_cast<int>(std::floor(start)); k < from && k < end; ++k) {
      const double overlap = std::min<double>(end, k + 1) - std::max<double>(start, k);
      if (overlap > 0) weights[static_cast<std::size_t>(i)].push_back({k, overlap / step});
    }
  }
  return weights;
}

}  // namespace

std::optional<RgbImage> DecodePcx(const std::vector<std::uint8_t>& file) {
  if (file.size() < kHeaderBytes + kPaletteBytes) return std::nullopt;
  RgbImage image;
  // The header holds the corners inclusively, so columns 0 to 319 give a width of 320.
  image.width = U16(file, 8) - U16(file, 4) + 1;
  image.height = U16(file, 10) - U16(file, 6) + 1;
  const int lineBytes = U16(file, 66);
  // A stored line may be wider than the picture but not narrower, because width indices are read
  // from each line below.
  if (image.width <= 0 || image.height <= 0 || lineBytes < image.width) return std::nullopt;
  const std::size_t paletteAt = file.size() - kPaletteBytes;
  const std::size_t count =
      static_cast<std::size_t>(lineBytes) * static_cast<std::size_t>(image.height);
  std::vector<std::uint8_t> indices;
  indices.reserve(count);
  for (std::size_t at = kHeaderBytes; indices.size() < count;) {
    if (at >= paletteAt) return std::nullopt;
    const std::uint8_t byte = file[at++];
    if (byte > 192) {
      if (at >= paletteAt) return std::nullopt;
      // A run may cross from one line into the next; one that would pass the last line is cut at
      // count.
      indices.insert(indices.end(), std::min<std::size_t>(byte - 192u, count - indices.size()),
                     file[at++]);
    } else {
      indices.push_back(byte);
    }
  }
  image.rgb.reserve(static_cast<std::size_t>(image.width * image.height) * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Stepping by lineBytes skips the padding at the end of each stored line.
      const std::size_t colour = indices[static_cast<std::size_t>(y * lineBytes + x)];
      for (std::size_t c = 0; c < 3; ++c) image.rgb.push_back(file[paletteAt + colour * 3 + c]);
    }
  }
  return image;
}

RgbImage ScaleToSquare(const RgbImage& picture, int cropWidth, int cropHeight, int size) {
  // A picture smaller than the crop is used whole in that direction, which also keeps left and top
  // from going negative.
  cropWidth = std::min(cropWidth, picture.width);
  cropHeight = std::min(cropHeight, picture.height);
  const int left = (picture.width - cropWidth) / 2;
  const int top = (picture.height - cropHeight) / 2;
  const auto across = AreaWeights(cropWidth, size);
  const auto down = AreaWeights(cropHeight, size);
  RgbImage icon;
  icon.width = size;
  icon.height = size;
  icon.rgb.resize(static_cast<std::size_t>(size * size) * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double sum[3] = {0, 0, 0};
      for (const Weight& row : down[static_cast<std::size_t>(y)]) {
        for (const Weight& column : across[static_cast<std::size_t>(x)]) {
          const std::size_t at = (static_cast<std::size_t>(top + row.source) *
                                      static_cast<std::size_t>(picture.width) +
                                  static_cast<std::size_t>(left + column.source)) *
                                 3;
          for (std::size_t c = 0; c < 3; ++c)
            sum[c] += picture.rgb[at + c] * row.amount * column.amount;
        }
      }
      for (std::size_t c = 0; c < 3; ++c) {
        icon.rgb[static_cast<std::size_t>(y * size + x) * 3 + c] =
            static_cast<std::uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
      }
    }
  }
  return icon;
}

RgbImage MakeIcon(const RgbImage& title, int size) {
  // Shown at 4:3, a pixel is 6/5 as tall as it is wide: the seen square of
  // the full height is 200 * 6 / 5 = 240 columns wide.
  return ScaleToSquare(title, title.height * 6 / 5, title.height, size);
}

std::optional<RgbImage> ReadTitlePicture(const char* path, const char* program) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields no bytes, which DecodePcx turns down as too short.
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto title = DecodePcx(bytes);
  if (!title) std::cerr << program << ": " << path << " is no 256-colour PCX picture\n";
  return title;
}

}  // namespace invtro::iconmake
