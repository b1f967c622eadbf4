// tools/titlemake.sh: any picture as the title picture. The fixture party's
// PNG comes out as its committed PCX, which the checker takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "content/content.hpp"
#include "generator_run.hpp"
#include "support/temp_folder.hpp"

namespace invtro {
namespace {

using testing::ReadBytes;

// Runs the real script through the shell, with paths relative to the working directory, and
// compares the result byte for byte with the committed picture.
TEST(TitleMakeTest, APngBecomesTheCommittedTitleThatTheCheckerTakes) {
  TempFolder scratch("titlemake");
  const std::filesystem::path made = scratch.path() / "title.pcx";
  const std::filesystem::path tool =
      testing::GeneratorPath("INVTRO_TITLEMAKE", "titlemake", "invtro_titlemake");
  // The variable set in front of the command reaches that one run of the script and names the
  // built converter. Single quotes keep paths with spaces in one piece.
  std::string command = "INVTRO_TITLEMAKE_TOOL='" + tool.string() +
                        "' ../tools/titlemake.sh fixtures/kestrel/title.png '" + made.string() +
                        "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<std::uint8_t> pcx = ReadBytes(made);
  EXPECT_TRUE(testing::SameBytes(pcx, ReadBytes("fixtures/kestrel/vesk!low.pcx")));
  std::vector<content::Fault> faults;
  content::CheckTitlePicture(pcx, "title.pcx", faults);
  // The streamed message is evaluated when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(faults.empty()) << faults.front().Message();
}

TEST(TitleMakeTest, SaysWhatItNeedsWhenThePixelsAreNotThere) {
  TempFolder scratch("titlemake");
  const std::filesystem::path tool =
      testing::GeneratorPath("INVTRO_TITLEMAKE", "titlemake", "invtro_titlemake");
  // Feeds three bytes instead of 320 * 200 * 3 = 192000. A pipeline's status is that of its last
  // command, here the tool.
  const std::string command = "printf 'abc' | '" + tool.string() + "' '" +
                              (scratch.path() / "x.pcx").string() + "' 2>" +
                              (scratch.path() / "err").string();
  EXPECT_NE(std::system(command.c_str()), 0);
  const std::vector<std::uint8_t> err = ReadBytes(scratch.path() / "err");
  EXPECT_EQ(std::string(err.begin(), err.end()),
            "invtro_titlemake: the input is 3 bytes, not 192000 (320x200 pixels of red, green and "
            "blue)\n");
  // A refused input must not leave a picture behind.
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "x.pcx"));
}

}  // namespace
}  // namespace invtro
