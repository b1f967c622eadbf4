#include "flow/driver.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/data.hpp"
#include "platform/host.hpp"

namespace invtro {
namespace {

// What the machine looked like when the kit was called.
struct KitCall {
  std::string name;
  bool keyboardMasked;
  VideoMode mode;
  std::size_t buffers;
  friend bool operator==(const KitCall&, const KitCall&) = default;
};

class RecordingKit final : public MusicKit {
 public:
  explicit RecordingKit(VirtualPc& pc) : pc_(pc) {}
  void KitSetDefaults() override { Record("SetDefaults"); }
  int KitConfigure() override {
    Record("Configure");
    return 1;
  }
  void KitInit() override { Record("Init"); }
  ModuleHandle KitLoadModule(const char* fileName) override {
    Record(std::string("Load ") + fileName);
    return 77;
  }
  void KitPlayModule(ModuleHandle module, int extra) override {
    Record("Play " + std::to_string(module) + " " + std::to_string(extra));
  }
  void KitStopModule(ModuleHandle module) override { Record("Stop " + std::to_string(module)); }
  void KitFreeModule(ModuleHandle module) override { Record("Free " + std::to_string(module)); }
  void KitClose() override { Record("Close"); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& c : calls) names.push_back(c.name);
    return names;
  }
  std::vector<KitCall> calls;

 private:
  void Record(std::string name) {
    calls.push_back(
        {std::move(name), pc_.KeyboardIrqMasked(), pc_.videoMode, pc_.memory.blocks.size()});
  }
  VirtualPc& pc_;
};

class RecordingHost final : public Host {
 public:
  explicit RecordingHost(std::uint32_t frames) : frames_(frames) {}
  void WaitTick(VirtualPc& pc) override {
    ++ticks;
    EXPECT_TRUE(pc.KeyboardIrqMasked());
    EXPECT_EQ(pc.videoMode, VideoMode::Graphics);
  }
  void BeginFrame(VirtualPc&, std::uint32_t frame) override {
    EXPECT_EQ(frame, framesBegun);
    if (framesBegun == 0) ticksBeforeFirstFrame = ticks;
    ++framesBegun;
  }
  void FramePresented(const VirtualPc&, std::uint32_t) override {}
  bool QuitRequested() const override { return framesBegun >= frames_; }
  AudioOutput& Audio() override { return audio_; }
  void ShowTextScreen(const VirtualPc&) override { ++textScreensShown; }

  int ticks = 0;
  int ticksBeforeFirstFrame = -1;
  std::uint32_t framesBegun = 0;
  int textScreensShown = 0;

 private:
  std::uint32_t frames_;
  SilentAudioOutput audio_;
};

struct ShowRun {
  explicit ShowRun(std::optional<std::string> keyword, std::uint32_t frames = 3,
                   std::uint32_t freeParagraphs = 0x8000)
      : host(frames) {
    pc->memory.freeParagraphs = freeParagraphs;
    show = std::make_unique<Show>(*pc, host, kit, out, std::move(keyword), "no-such-dir");
    exitCode = RunShow(*show);
  }
  std::unique_ptr<VirtualPc> pc = std::make_unique<VirtualPc>();
  RecordingHost host;
  RecordingKit kit{*pc};
  std::ostringstream out;
  std::unique_ptr<Show> show;
  int exitCode = -1;
};

const std::string kNotice = "Attention! This InvTro will not work properly under MS-Windows\n";

TEST(Driver, NormalRunOrder) {
  ShowRun run(std::nullopt);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.str(), kNotice);
  using M = VideoMode;
  EXPECT_EQ(run.kit.calls, (std::vector<KitCall>{
                               {"SetDefaults", false, M::Text, 0},
                               {"Init", false, M::Text, 1},
                               {"Load WUXINV.S3M", false, M::Text, 1},
                               {"Play 77 0", false, M::Text, 1},
                               // shutdown: text mode, buffer released, keyboard unmasked
                               {"Stop 77", false, M::Text, 0},
                               {"Free 77", false, M::Text, 0},
                               {"Close", false, M::Text, 0},
                           }));
  // Title 255 + 300 + 255, flash 64, pause 40.
  EXPECT_EQ(run.host.ticksBeforeFirstFrame, 914);
  EXPECT_EQ(run.host.framesBegun, 3u);
  EXPECT_EQ(run.host.textScreensShown, 1);
  EXPECT_FALSE(run.pc->KeyboardIrqMasked());
  EXPECT_TRUE(run.pc->memory.blocks.empty());
  EXPECT_EQ(run.pc->videoMode, VideoMode::Text);
}

TEST(Driver, KeywordsAreExact) {
  struct Case {
    std::optional<std::string> keyword;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> full = {
      "SetDefaults", "Init", "Load WUXINV.S3M", "Play 77 0", "Stop 77", "Free 77", "Close"};
  std::vector<std::string> setup = full;
  setup.insert(setup.begin() + 1, "Configure");
  for (const Case& c : {Case{"OFF", {"SetDefaults"}}, Case{"SETUP", setup}, Case{"off", full},
                        Case{"OFFX", full}, Case{"setup", full}}) {
    ShowRun run(c.keyword);
    EXPECT_EQ(run.kit.Names(), c.calls) << *c.keyword;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.str(), kNotice);
  }
}

TEST(Driver, RefusedBufferEndsQuietlyInTextMode) {
  for (const char* keyword : {"", "SETUP"}) {
    ShowRun run(std::string(keyword), 3, 4095);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.str(), kNotice);  // nothing after the notice
    EXPECT_EQ(run.kit.Names().back(), std::string(keyword).empty() ? "SetDefaults" : "Configure");
    EXPECT_EQ(run.host.ticks, 0);
    EXPECT_EQ(run.pc->videoMode, VideoMode::Text);
    EXPECT_FALSE(run.pc->KeyboardIrqMasked());
    EXPECT_EQ(run.host.textScreensShown, 1);
    for (std::size_t i = 0; i < run.pc->textScreen.bytes.size(); i += 2) {
      ASSERT_EQ(run.pc->textScreen.bytes[i], ' ');  // no exit art
    }
  }
}

TEST(ExitArt, CellsShiftedByOneAndControlBytesSkipped) {
  ShowRun run("OFF");
  const auto& text = run.pc->textScreen.bytes;
  const auto& art = data::ExitArtBlock;
  for (int r = 0; r < 17; ++r) {
    EXPECT_EQ(text[static_cast<std::size_t>(r * 160)], ' ') << "column 0, row " << r;
    EXPECT_EQ(text[static_cast<std::size_t>(r * 160 + 79 * 2)], ' ') << "column 79, row " << r;
    for (int c = 1; c <= 78; ++c) {
      ASSERT_EQ(text[static_cast<std::size_t>(r * 160 + 2 * c)],
                art[static_cast<std::size_t>(r * 80 + c - 1)]);
    }
  }
  for (std::size_t i = 1; i < text.size(); i += 2) ASSERT_EQ(text[i], 0x07);  // attributes kept

  // On any block: a control byte leaves its cell as it was and shifts nothing.
  TextScreen screen;
  screen.bytes.fill('.');
  const std::uint8_t block[] = {'A', 9, 'B', 13, 10, 'C'};
  ShowExitArt(screen, block);
  EXPECT_EQ(std::string(screen.bytes.begin(), screen.bytes.begin() + 14), "..A...B.....C.");
  EXPECT_EQ(screen.bytes[12], 'C');
}

}  // namespace
}  // namespace invtro
