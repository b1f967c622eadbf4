#include "text/title_picture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platform/virtual_pc.hpp"
#include "support/test_door.hpp"

namespace invtro {
namespace {

constexpr const char* kName = "vesk!low.pcx";

// (A coroutine of its own, not a lambda: a lambda's captures die with it.)
Task<int> TitleAlone(TitlePicture& title, VirtualPc& pc, Door& door) {
  co_await ShowTitlePicture(title, pc, door, kName);
  co_return 0;
}

class TitlePictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps the DAC as it stood at the start of every tick.
    door_.onPicture = [this](const Picture& picture, PictureMoment, std::uint32_t) {
      auto& dac = dacAtTick.emplace_back();
      std::copy(picture.dac.begin(), picture.dac.end(), dac.begin());
    };
  }
  void Write(const std::vector<std::uint8_t>& bytes) { door_.files.files[kName] = bytes; }
  // A file: 128 header bytes, the pixel data, then the palette.
  static std::vector<std::uint8_t> File(const std::vector<std::uint8_t>& data,
                                        const std::vector<std::uint8_t>& palette) {
    std::vector<std::uint8_t> file(128 + data.size() + palette.size(), 0xAA);
    std::copy(data.begin(), data.end(), file.begin() + 128);
    std::copy(palette.begin(), palette.end(), file.end() - static_cast<long>(palette.size()));
    return file;
  }
  void Show() {
    SetGraphicsMode(*pc_);
    dacAtTick.clear();
    Task<int> task = TitleAlone(*title_, *pc_, door_);
    door_.RunToEnd(task);
  }

  std::unique_ptr<VirtualPc> pc_ = std::make_unique<VirtualPc>();
  std::unique_ptr<TitlePicture> title_ = std::make_unique<TitlePicture>();
  TestDoor door_;
  std::vector<std::array<DacColour, 256>> dacAtTick;
};

TEST_F(TitlePictureTest, RunLengthRules) {
  // 192 is a pixel; 193 is a run of one; 255 a run of 63.
  std::vector<std::uint8_t> data = {192, 7, 193, 40, 255, 41, 5};
  // Then fill the rest of the picture with runs of 9.
  for (int left = 64000 - 66; left > 0; left -= 63) {
    data.push_back(static_cast<std::uint8_t>(192 + std::min(left, 63)));
    data.push_back(9);
  }
  Write(File(data, std::vector<std::uint8_t>(768, 0)));
  Show();
  EXPECT_EQ(pc_->screen[0], 192);
  EXPECT_EQ(pc_->screen[1], 7);
  EXPECT_EQ(pc_->screen[2], 40);
  for (std::uint16_t i = 3; i < 66; ++i) ASSERT_EQ(pc_->screen[i], 41) << i;
  EXPECT_EQ(pc_->screen[66], 5);
  EXPECT_EQ(pc_->screen[67], 9);
  EXPECT_EQ(pc_->screen[63999], 9);
  EXPECT_EQ(dacAtTick.size(), 810u);
}

TEST_F(TitlePictureTest, RunMarkerTakesItsValueFromTheNextLoad) {
  // The data starts at byte 128 of the file, so byte 16383 of the first load
  // is pixel-data byte 16383.
  std::vector<std::uint8_t> data(16383, 1);  // 16,383 single pixels of 1
  data.push_back(195);                       // a run of 3, at the end of the load
  data.push_back(77);                        // its value, first byte of the next load
  data.resize(16383 + 2 + 64000, 2);
  Write(File(data, std::vector<std::uint8_t>(768, 0)));
  Show();
  EXPECT_EQ(pc_->screen[16382], 1);
  EXPECT_EQ(pc_->screen[16383], 77);
  EXPECT_EQ(pc_->screen[16385], 77);
  EXPECT_EQ(pc_->screen[16386], 2);
}

TEST_F(TitlePictureTest, FadesInHoldsAndFadesOutToWhite) {
  std::vector<std::uint8_t> palette(768, 0);
  palette[0] = 3;    // stays 0 through the fade-in
  palette[1] = 255;  // reaches 63 at step 252
  palette[2] = 100;
  std::vector<std::uint8_t> data(64000, 0);
  Write(File(data, palette));
  Show();
  const auto& at = dacAtTick;  // at[t]: as tick t + 1 starts, before its step
  ASSERT_EQ(at.size(), 810u);
  for (const DacColour& c : at[1]) ASSERT_EQ(c, (DacColour{0, 0, 0}));  // after step 1
  EXPECT_EQ(at[254][0].red, 0);                                         // after step 254: 3 stays 0
  EXPECT_EQ(at[251][0].green, 62);                                      // after step 251
  EXPECT_EQ(at[252][0].green, 63);                                      // after step 252
  EXPECT_EQ(at[255][0], (DacColour{0, 63, 25}));  // the finished fade-in, held
  // Fade-out step 1 (written before tick 557) keeps the colours.
  EXPECT_EQ(at[556][0], (DacColour{0, 63, 25}));
  for (const DacColour& c : pc_->dac.entries) ASSERT_EQ(c, (DacColour{63, 63, 63}));
}

TEST_F(TitlePictureTest, PaletteIsTheLastBytesWhateverComesBefore) {
  std::vector<std::uint8_t> data(70000, 0x55);  // trailing junk after the picture
  std::fill_n(data.begin(), 64000, 0);
  std::vector<std::uint8_t> palette(768, 0);
  palette[765] = 252;
  Write(File(data, palette));
  Show();
  EXPECT_EQ(title_->TitlePalette[765], 252);
  EXPECT_EQ(dacAtTick[300][255].red, 63);
}

TEST_F(TitlePictureTest, MissingFileIsBlackThenWhite) {
  Show();  // no file of that name
  const auto& at = dacAtTick;
  ASSERT_EQ(at.size(), 810u);
  for (std::size_t t = 0; t < 556; ++t) ASSERT_EQ(at[t][0], (DacColour{0, 0, 0})) << t;
  for (std::uint16_t i = 0; i < kPictureBytes; ++i) ASSERT_EQ(pc_->screen[i], 0);
  EXPECT_EQ(pc_->dac.entries[200], (DacColour{63, 63, 63}));
}

TEST_F(TitlePictureTest, DamagedFilesNeverStopTheShow) {
  for (const std::size_t size : {0, 10, 127, 128, 700, 769, 5000}) {
    std::vector<std::uint8_t> file(size);
    for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>(i * 37 + 200);
    Write(file);
    title_ = std::make_unique<TitlePicture>();
    Show();
    EXPECT_EQ(dacAtTick.size(), 810u) << size;
    EXPECT_EQ(pc_->dac.entries[0], (DacColour{63, 63, 63})) << size;
  }
}

}  // namespace
}  // namespace invtro
