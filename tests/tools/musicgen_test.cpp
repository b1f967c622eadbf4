#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <libopenmpt/libopenmpt.hpp>
#include <vector>

#include "generator_run.hpp"
#include "kit/s3m/s3m_check.hpp"
#include "support/temp_folder.hpp"

namespace invtro {
namespace {

using testing::ReadBytes;

std::filesystem::path MusicGenerator() {
  return testing::GeneratorPath("INVTRO_MUSICGEN", "musicgen", "invtro_musicgen");
}

std::vector<std::uint8_t> CommittedModule() {
  return ReadBytes("../content/WUXINV.S3M");
}

TEST(MusicGeneratorTest, RegeneratesTheCommittedModule) {
  TempFolder scratch("tools");
  const auto made = scratch.path() / "song.s3m";
  ASSERT_EQ(testing::RunGenerator(MusicGenerator(), made), "");
  EXPECT_TRUE(testing::SameBytes(ReadBytes(made), CommittedModule()));
}

TEST(MusicGeneratorTest, ModuleIsAnS3mSongOfOneToTwoMinutes) {
  const std::vector<std::uint8_t> bytes = CommittedModule();
  const S3mCheckResult check = CheckS3mStructure(bytes);
  EXPECT_TRUE(check.valid) << check.problem;
  openmpt::module module(bytes);
  EXPECT_EQ(module.get_metadata("type"), "s3m");
  EXPECT_GE(module.get_num_channels(), 4);
  EXPECT_GE(module.get_duration_seconds(), 60.0);
  EXPECT_LE(module.get_duration_seconds(), 120.0);
  EXPECT_EQ(module.get_num_subsongs(), 1);
}

// Played as the show plays it (22 kHz stereo, sinc interpolation, endless
// repeat): it never clips, never falls silent for a second, and after its
// end it is back at the start.
TEST(MusicGeneratorTest, PlaysWithoutClippingOrGapsAndLoopsToTheStart) {
  constexpr int kRate = 22000;
  openmpt::module module(CommittedModule());
  module.set_repeat_count(-1);
  module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 8);
  const double duration = module.get_duration_seconds();
  const int seconds = static_cast<int>(std::ceil(duration)) + 3;
  std::vector<float> second(2 * kRate);
  float peak = 0.0f;
  double quietest = 1.0;
  for (int s = 0; s < seconds; ++s) {
    ASSERT_EQ(module.read_interleaved_stereo(kRate, kRate, second.data()),
              static_cast<std::size_t>(kRate))
        << "the song stopped at second " << s;
    double energy = 0.0;
    for (float v : second) {
      peak = std::max(peak, std::abs(v));
      energy += static_cast<double>(v) * v;
    }
    quietest = std::min(quietest, std::sqrt(energy / static_cast<double>(second.size())));
  }
  EXPECT_LT(peak, 1.0f);
  EXPECT_GT(20.0 * std::log10(quietest), -40.0) << "a second quieter than -40 dBFS";
  // Three seconds past the end lies in the first pattern of the next round.
  EXPECT_EQ(module.get_current_order(), 0);
}

}  // namespace
}  // namespace invtro
