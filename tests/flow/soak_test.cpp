// Long runs: a million frames of random keys, and a flood of key events.
// The navigator's state must stay in its ranges and memory must stay flat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <random>

#include "flow/driver.hpp"
#include "platform/virtual_pc.hpp"
#include "support/test_door.hpp"

namespace invtro {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kSoakFrames = 50'000;  // the sanitizers make frames ~10x dearer
#else
constexpr std::uint64_t kSoakFrames = 1'000'000;
#endif

// Resident memory in KiB.
long ResidentKib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class SilentKit final : public MusicKit {
 public:
  void KitSetDefaults() override {}
  int KitConfigure() override { return 0; }
  bool KitInit() override { return true; }
  ModuleHandle KitLoadModule(const char*) override { return 1; }
  bool KitPlayModule(ModuleHandle, int) override { return true; }
  bool KitStopModule(ModuleHandle) override { return true; }
  bool KitFreeModule(ModuleHandle) override { return true; }
  bool KitClose() override { return true; }
};

// Feeds `eventsPerFrame` random key events before every frame and checks
// the navigator after every present.
struct Soak {
  Soak(int eventsPerFrame, unsigned seed) : eventsPerFrame_(eventsPerFrame), random_(seed) {
    show = std::make_unique<Show>(*pc, door, kit, "OFF");
    door.quit = [this] { return frames >= frameLimit; };
    door.onPicture = [this](const Picture&, PictureMoment moment, std::uint32_t) {
      if (moment == PictureMoment::Frame) Check();
    };
    Task<bool> startUp = StartUp(*show);
    startUp.Start();
    while (door.ShowWaiting()) door.ResumeShow();
  }
  // Runs frames until `total` have been shown; when the show ends through
  // "EXIT" it starts again from the menu, as a fresh run would.
  void RunUntil(std::uint64_t total) {
    frameLimit = total;
    while (frames < total) {
      Task<> loop = RunFrameLoop(*show);
      loop.Start();
      while (door.ShowWaiting()) {
        SendRandomKeys();
        door.ResumeShow();
      }
      if (show->driver.exitRequested) {
        show->driver.exitRequested = false;
        show->navigator = NavigatorState{};
        ++restarts;
      }
    }
  }

  void SendRandomKeys() {
    static constexpr Key kKeys[] = {Key::Up,  Key::Down,    Key::Enter,   Key::Backspace,
                                    Key::Esc, Key::Keypad8, Key::Keypad2, Key::A};
    for (int i = 0; i < eventsPerFrame_; ++i) {
      const Key key = kKeys[random_() % std::size(kKeys)];
      const auto action = static_cast<KeyAction>(random_() % 3);
      SendKeyEvent(pc->keyboard, pc->KeyboardIrqMasked(), key, action);
    }
  }
  void Check() {
    ++frames;
    const NavigatorState& s = show->navigator;
    if (s.barY < 39 || s.barY > 165 || s.barY % 2 == 0 || s.slide < 70 || s.slide > 111 ||
        s.fadeLevel > 60 || s.selectedItem < 1 || s.selectedItem > 10 || s.leaving > 1) {
      ++outOfRange;
    }
  }

  std::unique_ptr<VirtualPc> pc = std::make_unique<VirtualPc>();
  TestDoor door;
  SilentKit kit;
  std::unique_ptr<Show> show;
  std::uint64_t frames = 0;
  std::uint64_t frameLimit = 0;
  std::uint64_t outOfRange = 0;
  int restarts = 0;

 private:
  int eventsPerFrame_;
  std::mt19937 random_;
};

TEST(Soak, AMillionFramesOfRandomKeysStayInRange) {
  Soak soak(1, 2027);
  soak.RunUntil(kSoakFrames / 10);
  const long early = ResidentKib();
  soak.RunUntil(kSoakFrames);
  EXPECT_EQ(soak.outOfRange, 0u);
  EXPECT_GT(soak.restarts, 0) << "random keys reach EXIT now and then";
  EXPECT_LT(ResidentKib() - early, 1024) << "memory grew";
}

TEST(Soak, KeyFloodKeepsPaceAndMemoryFlat) {
  // 60 events a frame at 70 frames a second: 4,200 a second, for 30 seconds.
  Soak soak(60, 7);
  soak.RunUntil(300);
  const long early = ResidentKib();
  soak.RunUntil(2100);
  EXPECT_EQ(soak.show->driver.frame, soak.frames) << "one frame per tick, whatever comes";
  EXPECT_GT(soak.pc->keyboard.droppedBytes, 0u) << "the keyboard's buffer overflowed";
  EXPECT_EQ(soak.outOfRange, 0u);
  EXPECT_LT(ResidentKib() - early, 512) << "memory grew";
}

}  // namespace
}  // namespace invtro
