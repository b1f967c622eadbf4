// The sound card over SDL's dummy audio driver, which plays nowhere but
// calls the callback in real time.
#include "hosts/audio/sdl_audio.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace invtro {
namespace {

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(SdlAudioTest, PlaysOnANamedDeviceAndFallsBackFromAnUnknownOne) {
  const std::vector<std::string> devices = ListPlaybackDevices();
  ASSERT_FALSE(devices.empty());
  for (const std::string& name : {devices.front(), std::string("no such device")}) {
    SdlAudioOutput audio;
    audio.SetDeviceName(name);
    std::atomic<std::size_t> calls = 0;
    std::atomic<std::size_t> frames = 0;
    std::string error;
    ASSERT_TRUE(audio.Open(
        22000,
        [&](std::int16_t*, std::size_t n) {
          frames = n;
          ++calls;
        },
        error))
        << name << ": " << error;
    EXPECT_EQ(audio.SampleRate(), 22000);  // the kit's rate; SDL converts
    audio.Start();
    for (int i = 0; i < 200 && calls == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(calls, 0u) << name;
    EXPECT_EQ(frames, 1024u) << name;
    EXPECT_TRUE(audio.Close(error)) << error;
  }
}

}  // namespace
}  // namespace invtro
