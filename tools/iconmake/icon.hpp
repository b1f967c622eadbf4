// The program's icon, made from the title picture: the picture's middle
// square as it is seen (the 320x200 picture is shown at 4:3, so 240 of its
// columns by all 200 rows), averaged down to a square of any size, each
// icon pixel the area-weighted mean of the picture pixels it covers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace invtro::iconmake {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // row by row, 3 bytes a pixel
};

// A 256-colour PCX as the show reads it: pixels run-length encoded from byte
// 128 on (193..255 is a run of byte - 192 copies of the next byte), the
// palette in the last 768 bytes; the size from the header. Nothing when the
// file is too short for its header, pixels and palette.
std::optional<RgbImage> DecodePcx(const std::vector<std::uint8_t>& file);

// The PCX file at `path` decoded (DecodePcx); nothing, with a line on
// standard error prefixed by `program`, when it is none.
std::optional<RgbImage> ReadTitlePicture(const char* path, const char* program);

// The middle `cropWidth` x `cropHeight` of `picture` averaged down to
// `size` x `size`.
RgbImage ScaleToSquare(const RgbImage& picture, int cropWidth, int cropHeight, int size);

// The title picture's icon: ScaleToSquare with the seen square.
RgbImage MakeIcon(const RgbImage& title, int size);

}  // namespace invtro::iconmake
