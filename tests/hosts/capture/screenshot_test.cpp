#include "hosts/capture/screenshot.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "hosts/capture/png_writer.hpp"
#include "support/png_reader.hpp"
#include "support/temp_folder.hpp"

namespace invtro {
namespace {

class CaptureTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name) {
    std::filesystem::create_directories(directory_);
    std::ofstream(directory_ / name) << "x";
  }

  TempFolder folder_{"capture"};
  std::filesystem::path directory_ = folder_.path() / "capture";  // made by the first shot
};

TEST_F(CaptureTest, NumbersFollowTheHighestOfOurs) {
  struct Case {
    std::vector<std::string> files;
    std::string next;
  };
  const Case cases[] = {
      {{}, "invtro_0001.png"},
      {{"invtro_0001.png", "invtro_0002.png"}, "invtro_0003.png"},
      // Deleted ones leave gaps; new names still sort after the old.
      {{"invtro_0002.png", "invtro_0009.png"}, "invtro_0010.png"},
      {{"invtro_9999.png"}, "invtro_10000.png"},
      // Not ours: other names, other extensions, no digits, stray characters.
      {{"notes.txt", "invtro_0042.jpg", "invtro_.png", "invtro_12a.png", "shot_0050.png",
        "invtro_0003.png"},
       "invtro_0004.png"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(directory_);
    for (const std::string& file : c.files) Touch(file);
    EXPECT_EQ(NextCapturePath(directory_), directory_ / c.next) << c.next;
  }
}

TEST_F(CaptureTest, WritesTheIndexedPictureIntoANewFolder) {
  PictureSnapshot picture;
  for (std::size_t i = 0; i < picture.indices.size(); ++i) {
    picture.indices[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  }
  for (std::size_t i = 0; i < picture.dac.size(); ++i) {
    const auto v = static_cast<std::uint8_t>(i % 64);
    picture.dac[i] = {v, static_cast<std::uint8_t>(63 - v), static_cast<std::uint8_t>(i / 4)};
  }
  const auto folder = directory_ / "capture";
  std::string error;
  const auto first = WriteScreenshot(folder, picture, error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(*first, folder / "invtro_0001.png");
  const auto second = WriteScreenshot(folder, picture, error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(*second, folder / "invtro_0002.png");

  const auto read = test::ReadIndexedPng(*first);
  ASSERT_TRUE(read);
  EXPECT_TRUE(std::equal(read->indices.begin(), read->indices.end(), picture.indices.begin(),
                         picture.indices.end()));
  for (std::size_t i = 0; i < 256; ++i) {
    const DacColour c = picture.dac[i];
    const std::array<std::uint8_t, 3> widened = {WidenDac(c.red), WidenDac(c.green),
                                                 WidenDac(c.blue)};
    ASSERT_EQ(read->palette[i], widened) << "entry " << i;
  }
}

// The exit screen in the window: its screenshot is the 720x400 text picture.
TEST_F(CaptureTest, WritesTheTextScreenAtItsOwnSize) {
  std::array<std::uint8_t, kTextScreenBytes> cells{};
  cells[0] = 'A';
  cells[1] = 0x1E;  // yellow on blue
  PictureSnapshot picture;
  TakeTextSnapshot(cells, picture);
  std::string error;
  const auto path = WriteScreenshot(directory_ / "capture", picture, error);
  ASSERT_TRUE(path) << error;
  const auto read = test::ReadIndexedPngImage(*path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 720);
  EXPECT_EQ(read->height, 400);
  EXPECT_EQ(read->indices, picture.indices);
  EXPECT_EQ(read->At(8, 0), 1);  // the ninth column of a letter is background
}

TEST_F(CaptureTest, AFolderThatCannotBeMadeSaysWhy) {
  Touch("capture");  // a file where the folder should be
  std::string error;
  EXPECT_FALSE(WriteScreenshot(directory_ / "capture", PictureSnapshot{}, error));
  EXPECT_NE(error.find("capture"), std::string::npos) << error;
}

// A screenshot that does not fit on the disk (here a file-size limit) is not
// left behind half written: the folder stays as it was.
TEST_F(CaptureTest, AScreenshotThatDoesNotFitLeavesNothing) {
  Touch("invtro_0001.png");
  PictureSnapshot picture;
  std::mt19937 noise(7);  // a picture that hardly compresses
  for (auto& index : picture.indices) index = static_cast<std::uint8_t>(noise());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 8 << 10;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  const auto written = WriteScreenshot(directory_, picture, error);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, handler);

  EXPECT_FALSE(written);
  EXPECT_EQ(error, (directory_ / "invtro_0002.png").string() + ": file too large");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"invtro_0001.png"});
}

}  // namespace
}  // namespace invtro
