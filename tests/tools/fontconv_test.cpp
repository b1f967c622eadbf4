#include <gtest/gtest.h>

#include <filesystem>

#include "generator_run.hpp"
#include "support/temp_folder.hpp"

namespace invtro {
namespace {

using testing::ReadBytes;

// The font the converter reads unless told otherwise; it comes with the
// Debian package xfonts-terminus.
constexpr const char* kSourceFont = "/usr/share/fonts/X11/misc/ter-u16b_unicode.pcf.gz";

TEST(FontConverterTest, RegeneratesTheCommittedTextFont) {
  if (!std::filesystem::exists(kSourceFont)) {
    GTEST_SKIP() << kSourceFont << " is missing: install the Debian package xfonts-terminus";
  }
  TempFolder scratch("tools");
  const auto made = scratch.path() / "text_font.txt";
  const auto converter = testing::GeneratorPath("INVTRO_FONTCONV", "fontconv", "invtro_fontconv");
  ASSERT_EQ(testing::RunGenerator(converter, made), "");
  EXPECT_TRUE(testing::SameBytes(ReadBytes(made), ReadBytes("../src/data/text_font.txt")));
}

}  // namespace
}  // namespace invtro
