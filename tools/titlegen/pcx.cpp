#include "pcx.hpp"

namespace invtro::titlegen {
namespace {

constexpr std::uint8_t kMaxRun = 63;

void Put16(std::vector<std::uint8_t>& out, std::size_t at, int v) {
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

std::vector<std::uint8_t> EncodePcx(const IndexedPicture& picture) {
  std::vector<std::uint8_t> out(128, 0);
  out[0] = 10;  // ZSoft
  out[1] = 5;   // version 3.0 and later: 256-colour palette at the end
  out[2] = 1;   // run-length encoded
  out[3] = 8;   // bits per pixel and plane
  Put16(out, 4, 0);
  Put16(out, 6, 0);
  Put16(out, 8, kWidth - 1);
  Put16(out, 10, kHeight - 1);
  Put16(out, 12, kWidth);   // resolution fields: the picture size, as paint programs of the
  Put16(out, 14, kHeight);  // time wrote them
  out[65] = 1;              // planes
  Put16(out, 66, kWidth);   // bytes per line
  Put16(out, 68, 1);        // a colour palette
  Put16(out, 70, kWidth);   // screen size
  Put16(out, 72, kHeight);

  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* line = picture.pixels.data() + static_cast<std::ptrdiff_t>(y) * kWidth;
    int x = 0;
    while (x < kWidth) {
      const std::uint8_t value = line[x];
      std::uint8_t run = 1;
      while (x + run < kWidth && run < kMaxRun && line[x + run] == value) ++run;
      if (run > 1 || value >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
      out.push_back(value);
      x += run;
    }
  }

  out.push_back(12);
  for (std::uint8_t v : picture.palette6) {
    out.push_back(static_cast<std::uint8_t>((v << 2) | (v >> 4)));  // 6-bit DAC value widened
  }
  return out;
}

}  // namespace invtro::titlegen
