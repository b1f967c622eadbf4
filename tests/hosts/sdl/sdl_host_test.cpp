// The host's one loop under SDL's dummy video driver: synthetic SDL events go
// through the real event loop, and a small show of the test's own sees what
// reaches its keyboard at its ticks.
#include "hosts/sdl/sdl_host.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/virtual_pc.hpp"
#include "support/png_reader.hpp"
#include "support/temp_folder.hpp"

namespace invtro {
namespace {

void PushKey(SDL_Scancode scancode, bool down, Uint16 modifiers = KMOD_NONE) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.type = event.type;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = modifiers;
  SDL_PushEvent(&event);
}

void PushEventOfType(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  SDL_PushEvent(&event);
}

// A show that waits for display ticks until `done`, for at most about three
// seconds; `reached` says whether it came.
Task<> TicksUntil(SdlHost& host, VirtualPc& pc, std::function<bool()> done, bool& reached) {
  reached = false;
  for (int tick = 0; tick < 3 * kTicksPerSecond && !reached; ++tick) {
    co_await WaitRetraceStart(pc, host);
    reached = done();
  }
}

// A show of the test's own: one tick, then for each step its action and
// ticks until its condition holds. (A coroutine of its own, not a lambda:
// a lambda's captures die with it.)
struct Step {
  std::function<void()> act;
  std::function<bool()> until;
  bool* reached;
};
Task<int> Script(SdlHost& host, VirtualPc& pc, std::vector<Step> steps) {
  co_await WaitRetraceStart(pc, host);
  for (Step& step : steps) {
    if (step.act) step.act();
    co_await TicksUntil(host, pc, step.until, *step.reached);
  }
  co_return 7;
}

class SdlHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    options_.captureDirectory = folder_.path() / "capture";
    std::string error;
    host_ = SdlHost::Create(options_, error);
    ASSERT_TRUE(host_) << error;
    MaskKeyboardIrq(pc_);  // every byte stays in the keyboard's buffer
  }
  void TearDown() override {
    host_.reset();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }

  std::vector<std::uint8_t> TakeKeyboardBytes() {
    std::vector<std::uint8_t> bytes;
    while (pc_.keyboard.count > 0) bytes.push_back(pc_.keyboard.ReadPort());
    return bytes;
  }

  TempFolder folder_{"sdl-host"};
  WindowOptions options_;
  std::unique_ptr<SdlHost> host_;
  VirtualPc pc_;
};

TEST_F(SdlHostTest, KeysReachTheShowAtItsTicksButHostKeysDoNot) {
  std::vector<std::uint8_t> bytes;
  bool typed = false;
  bool quit = false;
  const Keyboard& keyboard = pc_.keyboard;
  const auto typeKeys = [] {
    PushKey(SDL_SCANCODE_LALT, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_RETURN, false, KMOD_LALT);
    PushKey(SDL_SCANCODE_LALT, false);
    PushKey(SDL_SCANCODE_F11, true);
    PushKey(SDL_SCANCODE_F11, false);
    PushEventOfType(SDL_AUDIODEVICEREMOVED);  // the sound goes; the show does not
    PushKey(SDL_SCANCODE_UP, true);
    PushKey(SDL_SCANCODE_UP, false);
    PushKey(SDL_SCANCODE_A, true);
  };
  const auto aArrived = [&] {
    return keyboard.count > 0 &&
           keyboard.buffer[(keyboard.head + keyboard.count - 1) % kKeyboardBufferBytes] == 0x1E;
  };
  const auto close = [&] {
    bytes = TakeKeyboardBytes();
    PushEventOfType(SDL_QUIT);
  };
  Task<int> show = Script(
      *host_, pc_,
      {{typeKeys, aArrived, &typed}, {close, [&] { return host_->QuitRequested(); }, &quit}});
  host_->Run(show, pc_);
  EXPECT_EQ(show.Result(), 7);
  EXPECT_TRUE(typed);
  // Up (E0h first: the cursor block) down and up, then A: no Alt, no Enter.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xE0, 0x48, 0xE0, 0xC8, 0x1E}));
  EXPECT_TRUE(quit);
}

TEST_F(SdlHostTest, F12WritesThePictureThatIsOnScreen) {
  SetGraphicsMode(pc_);
  for (int i = 0; i < kPictureBytes; ++i) {
    pc_.screen.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 251);
  }
  SetDacEntry(pc_, 1, 63, 0, 31);
  SetDacEntry(pc_, 250, 10, 20, 30);
  const auto shot = options_.captureDirectory / "invtro_0001.png";
  bool written = false;
  const auto pressF12 = [] {
    PushKey(SDL_SCANCODE_F12, true);
    PushKey(SDL_SCANCODE_F12, false);
  };
  // The first tick hands the picture over; F12 writes it.
  Task<int> show =
      Script(*host_, pc_, {{pressF12, [&] { return std::filesystem::exists(shot); }, &written}});
  host_->Run(show, pc_);
  EXPECT_TRUE(written);
  const auto picture = test::ReadIndexedPng(shot);
  ASSERT_TRUE(picture) << shot;
  for (int i = 0; i < kPictureBytes; ++i) {
    ASSERT_EQ(picture->indices[static_cast<std::size_t>(i)], i % 251) << "pixel " << i;
  }
  EXPECT_EQ(picture->palette[1], (std::array<std::uint8_t, 3>{255, 0, 125}));
  EXPECT_EQ(picture->palette[250], (std::array<std::uint8_t, 3>{40, 81, 121}));
  EXPECT_FALSE(std::filesystem::exists(options_.captureDirectory / "invtro_0002.png"));
}

TEST_F(SdlHostTest, AStillPictureIsHandedOverButDrawnOnce) {
  SetGraphicsMode(pc_);
  int ticks = 1;
  bool done = false;
  Task<int> show = Script(*host_, pc_, {{{}, [&] { return ++ticks == 10; }, &done}});
  host_->Run(show, pc_);
  EXPECT_TRUE(done);
  EXPECT_EQ(host_->PicturesHanded(), 10u);
  // Ten ticks of the same black picture: drawn as the window appears, and
  // not again (the window may ask for one redraw of its own).
  EXPECT_LE(host_->PicturesDrawn(), 2u);
}

}  // namespace
}  // namespace invtro
