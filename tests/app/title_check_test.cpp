/*
 * Checks the exact warning TitlePictureWarning gives for a title picture, or that it gives none.
 * The cases are mostly copies of the shipped picture with a few header bytes changed, so each
 * warning can be traced to one fault; the rest are cut short, empty or built by hand. The shipped
 * file is found by a relative path, so the working directory matters.
 */
#include "app/title_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace invtro {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, which the size check at the start of the
// test turns into a clear failure.
Bytes ShippedPicture() {
  std::ifstream in("../content/vesk!low.pcx", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Low byte first, as PCX stores its numbers: 639 is 27Fh, so 7Fh goes to `at` and 02h after it.
void Put16(Bytes& file, std::size_t at, int v) {
  file[at] = static_cast<std::uint8_t>(v & 0xFF);
  file[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(TitleCheckTest, WarnsAboutWhatTheShowCannotShowAsMeant) {
  const Bytes shipped = ShippedPicture();
  ASSERT_GT(shipped.size(), 896u) << "run from tests/ with the picture in ../content";
  auto changed = [&shipped](const std::function<void(Bytes&)>& change) {
    Bytes file = shipped;
    change(file);
    return file;
  };
  const std::vector<std::pair<Bytes, std::optional<std::string>>> cases = {
      {shipped, std::nullopt},
      {{}, "t.pcx: 0 bytes, shorter than a PCX header and palette (896 bytes); shown as it is"},
      {Bytes(shipped.begin(), shipped.begin() + 895),
       "t.pcx: 895 bytes, shorter than a PCX header and palette (896 bytes); shown as it is"},
      {changed([](Bytes& f) {
         // The window's edges are inclusive, so a right edge of 639 with a left edge of 0 makes
         // 640 columns.
         Put16(f, 8, 639);
         Put16(f, 10, 479);
       }),
       "t.pcx: 640x480, not 320x200; shown as it is"},
      // The window need not start at 0,0; only its size counts.
      {changed([](Bytes& f) {
         // 329 - 10 + 1 is still 320 columns, so no warning is due.
         Put16(f, 4, 10);
         Put16(f, 8, 329);
       }),
       std::nullopt},
      {changed([](Bytes& f) { Put16(f, 4, 400); }),
       "t.pcx: its picture window (400,0 to 319,199) is empty, not 320x200; shown as it is"},
      // Another kind of picture under the name is named for what it is, at any size.
      {changed([](Bytes& f) { std::copy_n("\x89PNG\r\n\x1a\n", 8, f.begin()); }),
       "t.pcx: a PNG picture, not a PCX one; shown as it is"},
      {Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13},
       "t.pcx: a PNG picture, not a PCX one; shown as it is"},
      {changed([](Bytes& f) { std::copy_n("GIF89a", 6, f.begin()); }),
       "t.pcx: a GIF picture, not a PCX one; shown as it is"},
      {changed([](Bytes& f) { f[0] = 0x7F; }),
       "t.pcx: not a PCX picture (it starts with 7Fh, not 0Ah); shown as it is"},
      {changed([](Bytes& f) { f[3] = 1; }),
       "t.pcx: 1 bit in 1 plane, not 8 bits in one; shown as it is"},
      {changed([](Bytes& f) { f[65] = 3; }),
       "t.pcx: 8 bits in 3 planes, not 8 bits in one; shown as it is"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [file, warning] = cases[i];
    // Only the header's bytes are passed, with the whole file's size beside them; the minimum
    // keeps first() within range for the empty and 12-byte files. That 12-byte PNG expects the PNG
    // warning, so the signature has to be looked at before the length.
    const std::size_t header = std::min<std::size_t>(file.size(), kPcxHeaderBytes);
    EXPECT_EQ(TitlePictureWarning("t.pcx", std::span(file).first(header), file.size()), warning)
        << "case " << i;
  }
}

}  // namespace
}  // namespace invtro
