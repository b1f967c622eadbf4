/*
 * Keeps copies of the show's picture, compares a new picture with a kept one, and turns palette
 * indices into coloured pixels. Text cells are drawn into indices first, so both video modes end
 * up as indices with a DAC and ColourPicture need not know which it was given.
 */
#include "hosts/display/picture.hpp"

#include <algorithm>
#include <cstring>

#include "data/data.hpp"
#include "hosts/display/text_mode.hpp"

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

void ColourPicture(std::span<const std::uint8_t> indices, int width,
                   std::span<const DacColour, 256> dac, ChannelOrder order,
                   std::span<std::uint8_t> out, std::size_t stride) {
  const WidePalette wide = WidenPalette(dac, order);
  std::array<std::uint32_t, 256> colours{};
  // Copying the bytes as they lie keeps the channel order in memory the same on every machine,
  // while each pixel needs just one table entry.
  std::memcpy(colours.data(), wide.data(), sizeof colours);
  const auto rowPixels = static_cast<std::size_t>(width);
  // Width 0 gives no rows instead of a division by zero, and an incomplete last row is dropped.
  // The caller must make `out` large enough: 320x200 with a stride of 1280 takes 256000 bytes.
  const std::size_t rows = rowPixels == 0 ? 0 : indices.size() / rowPixels;
  const std::uint8_t* index = indices.data();
  for (std::size_t y = 0; y < rows; ++y) {
    std::uint8_t* row = out.data() + y * stride;
    for (std::size_t x = 0; x < rowPixels; ++x) {
      std::memcpy(row + x * 4, &colours[*index++], 4);
    }
  }
}

void TakeTextSnapshot(std::span<const std::uint8_t, kTextScreenBytes> cells,
                      PictureSnapshot& snapshot) {
  snapshot.width = kTextPictureWidth;
  snapshot.height = kTextPictureHeight;
  // Must come before the span below, whose fixed extent requires exactly this many bytes.
  snapshot.indices.resize(kTextPictureBytes);
  DrawTextModePicture(cells, data::TextFont,
                      std::span<std::uint8_t, kTextPictureBytes>(snapshot.indices));
  // Without this, entries beyond the text palette would keep the colours of an earlier graphics
  // picture, and equal text screens would compare as different.
  snapshot.dac.fill(DacColour{});
  std::copy(kTextPalette.begin(), kTextPalette.end(), snapshot.dac.begin());
}

void TakeSnapshot(const Picture& picture, PictureSnapshot& snapshot) {
  if (picture.mode == VideoMode::Text) {
    TakeTextSnapshot(picture.text, snapshot);
    return;
  }
  snapshot.width = kScreenWidth;
  snapshot.height = kScreenHeight;
  snapshot.indices.assign(picture.indices.begin(), picture.indices.end());
  std::copy(picture.dac.begin(), picture.dac.end(), snapshot.dac.begin());
}

bool SamePicture(const Picture& picture, const PictureSnapshot& snapshot) {
  if (picture.mode != VideoMode::Graphics) {
    // The text screen's picture follows from its cells alone.
    if (snapshot.width != kTextPictureWidth) return false;
    // The cells are not kept in a snapshot, so they are drawn again into a temporary one and the
    // results compared.
    PictureSnapshot text;
    TakeTextSnapshot(picture.text, text);
    return text == snapshot;
  }
  // Given both ends of both ranges, std::equal also finds a difference in length, so it does not
  // read past the shorter one.
  return snapshot.width == kScreenWidth && snapshot.height == kScreenHeight &&
         std::equal(picture.indices.begin(), picture.indices.end(), snapshot.indices.begin(),
                    snapshot.indices.end()) &&
         std::equal(picture.dac.begin(), picture.dac.end(), snapshot.dac.begin());
}

}  // namespace invtro
