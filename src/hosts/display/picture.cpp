#include "hosts/display/picture.hpp"

#include <algorithm>

namespace invtro {

WidePalette WidenPalette(std::span<const DacColour, 256> dac, ChannelOrder order) {
  WidePalette wide{};
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const std::uint8_t r = WidenDac(dac[i].red);
    const std::uint8_t g = WidenDac(dac[i].green);
    const std::uint8_t b = WidenDac(dac[i].blue);
    wide[i] = order == ChannelOrder::Rgba ? std::array<std::uint8_t, 4>{r, g, b, 255}
                                          : std::array<std::uint8_t, 4>{b, g, r, 255};
  }
  return wide;
}

void TakeSnapshot(const Picture& picture, PictureSnapshot& snapshot) {
  if (picture.mode == VideoMode::Graphics) {
    std::copy(picture.indices.begin(), picture.indices.end(), snapshot.indices.begin());
    std::copy(picture.dac.begin(), picture.dac.end(), snapshot.dac.begin());
  } else {
    // A text screen has no graphics picture: black.
    snapshot.indices.fill(0);
    snapshot.dac.fill(DacColour{});
  }
}

}  // namespace invtro
