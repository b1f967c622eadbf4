// Long runs: a million frames of random keys, and a flood of key events.
// The navigator's state must stay in its ranges and memory must stay flat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "flow/driver.hpp"
#include "platform/host.hpp"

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
  void KitInit() override {}
  ModuleHandle KitLoadModule(const char*) override { return 1; }
  void KitPlayModule(ModuleHandle, int) override {}
  void KitStopModule(ModuleHandle) override {}
  void KitFreeModule(ModuleHandle) override {}
  void KitClose() override {}
};

// Feeds `eventsPerFrame` random key events before every frame and checks
// the navigator after every present.
class RandomKeyHost final : public Host {
 public:
  RandomKeyHost(int eventsPerFrame, unsigned seed)
      : eventsPerFrame_(eventsPerFrame), random_(seed) {}

  void WaitTick(VirtualPc&) override {}
  void BeginFrame(VirtualPc& pc, std::uint32_t) override {
    static constexpr Key kKeys[] = {Key::Up,  Key::Down,    Key::Enter,   Key::Backspace,
                                    Key::Esc, Key::Keypad8, Key::Keypad2, Key::A};
    for (int i = 0; i < eventsPerFrame_; ++i) {
      const Key key = kKeys[random_() % std::size(kKeys)];
      const auto action = static_cast<KeyAction>(random_() % 3);
      SendKeyEvent(pc.keyboard, pc.KeyboardIrqMasked(), key, action);
    }
  }
  void FramePresented(const VirtualPc&, std::uint32_t) override {
    ++frames;
    const ShowState& s = show->navigator;
    if (s.barY < 39 || s.barY > 165 || s.barY % 2 == 0 || s.slide < 70 || s.slide > 111 ||
        s.fadeLevel > 60 || s.selectedItem < 1 || s.selectedItem > 10 || s.leaving > 1) {
      ++outOfRange;
    }
  }
  bool QuitRequested() const override { return frames >= frameLimit; }
  AudioOutput& Audio() override { return audio_; }
  void ShowTextScreen(const VirtualPc&) override {}

  Show* show = nullptr;
  std::uint64_t frames = 0;
  std::uint64_t frameLimit = 0;
  std::uint64_t outOfRange = 0;

 private:
  int eventsPerFrame_;
  std::mt19937 random_;
  SilentAudioOutput audio_;
};

struct Soak {
  Soak(int eventsPerFrame, unsigned seed) : host(eventsPerFrame, seed) {
    show = std::make_unique<Show>(*pc, host, kit, out, std::string("OFF"), "no-such-dir");
    host.show = show.get();
    StartUp(*show);
  }
  // Runs frames until `total` have been shown; when the show ends through
  // "EXIT" it starts again from the menu, as a fresh run would.
  void RunUntil(std::uint64_t total) {
    host.frameLimit = total;
    while (host.frames < total) {
      RunFrameLoop(*show);
      if (show->driver.exitRequested) {
        show->driver.exitRequested = false;
        show->navigator = ShowState{};
        ++restarts;
      }
    }
  }

  std::unique_ptr<VirtualPc> pc = std::make_unique<VirtualPc>();
  RandomKeyHost host;
  SilentKit kit;
  std::ostringstream out;
  std::unique_ptr<Show> show;
  int restarts = 0;
};

TEST(Soak, AMillionFramesOfRandomKeysStayInRange) {
  Soak soak(1, 2027);
  soak.RunUntil(kSoakFrames / 10);
  const long early = ResidentKib();
  soak.RunUntil(kSoakFrames);
  EXPECT_EQ(soak.host.outOfRange, 0u);
  EXPECT_GT(soak.restarts, 0) << "random keys reach EXIT now and then";
  EXPECT_LT(ResidentKib() - early, 1024) << "memory grew";
}

TEST(Soak, KeyFloodKeepsPaceAndMemoryFlat) {
  // 60 events a frame at 70 frames a second: 4,200 a second, for 30 seconds.
  Soak soak(60, 7);
  soak.RunUntil(300);
  const long early = ResidentKib();
  soak.RunUntil(2100);
  EXPECT_EQ(soak.show->driver.frame, soak.host.frames) << "one frame per tick, whatever comes";
  EXPECT_GT(soak.pc->keyboard.droppedBytes, 0u) << "the keyboard's buffer overflowed";
  EXPECT_EQ(soak.host.outOfRange, 0u);
  EXPECT_LT(ResidentKib() - early, 512) << "memory grew";
}

}  // namespace
}  // namespace invtro
