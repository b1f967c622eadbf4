/*
 * Runs the whole show on a virtual machine and checks the order of its steps and the state it
 * leaves behind. DriverRun does the work in its constructor: it sets up memory, keyword and a
 * possible failure, starts RunShow and lets the test door drive it to the end, checking the
 * machine at each wait. The recording kit stands in for the music and notes the keyboard, video
 * mode and memory blocks at every call. The tests then compare the recorded calls, the tick and
 * picture counts and the text screen. The last test also calls ShowExitArt directly on a small
 * block.
 */
#include "flow/driver.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/data.hpp"
#include "platform/virtual_pc.hpp"
#include "support/test_door.hpp"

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
  Task<int> KitConfigure() override {
    Record("Configure");
    co_return 1;
  }
  bool KitInit() override { return Record("Init"); }
  ModuleHandle KitLoadModule(const char* fileName) override {
    // 77 is an arbitrary handle that the later Play, Stop and Free calls must hand back; 0 tells
    // the driver that loading failed.
    return Record(std::string("Load ") + fileName) ? 77 : 0;
  }
  bool KitPlayModule(ModuleHandle module, int extra) override {
    return Record("Play " + std::to_string(module) + " " + std::to_string(extra));
  }
  bool KitStopModule(ModuleHandle module) override {
    return Record("Stop " + std::to_string(module));
  }
  bool KitFreeModule(ModuleHandle module) override {
    return Record("Free " + std::to_string(module));
  }
  bool KitClose() override { return Record("Close"); }

  // The call that fails, as the kit fails: back to text mode, the run over.
  std::string failing;

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& c : calls) names.push_back(c.name);
    return names;
  }
  std::vector<KitCall> calls;

 private:
  bool Record(std::string name) {
    // Noted before the failure is decided, so a failing call is itself the last entry. The name
    // includes the arguments, so `failing` must too, as in "Play 77 0".
    calls.push_back({name, pc_.KeyboardIrqMasked(), pc_.videoMode, pc_.memory.blocks.size()});
    if (name != failing) return true;
    SetTextMode(pc_);
    return false;
  }
  VirtualPc& pc_;
};

// Counts the waits and checks the machine at each.
struct DriverRun {
  explicit DriverRun(std::optional<std::string> keyword, std::uint32_t frames = 3,
                     std::uint32_t freeParagraphs = 0x8000, std::string failingCall = "")
      : word(std::move(keyword)) {
    // Set before the show starts, because this is what decides whether its buffer can be had.
    pc->memory.freeParagraphs = freeParagraphs;
    kit.failing = std::move(failingCall);
    door.quit = [this, frames] { return framesBegun >= frames; };
    std::optional<std::string_view> view;
    // The view points into `word`, a member declared before `show`, so the text outlives the show
    // that may read it.
    if (word) view = *word;
    show = std::make_unique<Show>(*pc, door, kit, view);
    Task<int> task = RunShow(*show);
    door.RunToEnd(task, [this](TickKind kind, std::uint32_t frame) {
      EXPECT_TRUE(pc->KeyboardIrqMasked());
      EXPECT_EQ(pc->videoMode, VideoMode::Graphics);
      // The run's display tick: the start-up's, then one a frame.
      EXPECT_EQ(door.DisplayTicks(), static_cast<std::uint64_t>(ticks) + framesBegun + 1);
      // Counters go up only after the checks above. The tick being handled is therefore not in
      // them yet, which accounts for the + 1.
      if (kind == TickKind::StartUp) {
        ++ticks;
        return;
      }
      EXPECT_EQ(frame, framesBegun);
      if (framesBegun == 0) ticksBeforeFirstFrame = ticks;
      ++framesBegun;
    });
    exitCode = task.Result();
  }
  std::optional<std::string> word;
  // The order of these members matters: `kit` takes a reference to the machine, and `show` is
  // built on machine, door and kit, so it comes after them and is destroyed before them.
  std::unique_ptr<VirtualPc> pc = std::make_unique<VirtualPc>();
  TestDoor door;
  RecordingKit kit{*pc};
  std::unique_ptr<Show> show;
  int ticks = 0;
  // Stays -1 if no frame ever begins, which no real count can be.
  int ticksBeforeFirstFrame = -1;
  std::uint32_t framesBegun = 0;
  int exitCode = -1;
};

const std::string kNotice = "Attention! This InvTro will not work properly under MS-Windows\n";

TEST(Driver, NormalRunOrder) {
  DriverRun run(std::nullopt);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.door.output, kNotice);
  using M = VideoMode;
  // The buffer is taken between SetDefaults and Init. All the calls see the keyboard unmasked,
  // while the waits see it masked, so masking must come after Play and be undone before Stop.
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
  EXPECT_EQ(run.ticksBeforeFirstFrame, 914);
  EXPECT_EQ(run.framesBegun, 3u);
  // Every start-up tick and every frame handed its picture over.
  EXPECT_EQ(run.door.startUpPictures, 914);
  EXPECT_EQ(run.door.framePictures, 3);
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
  // Right after SetDefaults; the rest of the run is the same as without a keyword.
  setup.insert(setup.begin() + 1, "Configure");
  for (const Case& c : {Case{"OFF", {"SetDefaults"}}, Case{"SETUP", setup}, Case{"off", full},
                        Case{"OFFX", full}, Case{"setup", full}}) {
    DriverRun run(c.keyword);
    EXPECT_EQ(run.kit.Names(), c.calls) << *c.keyword;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.door.output, kNotice);
  }
}

TEST(Driver, RefusedBufferEndsQuietlyInTextMode) {
  for (const char* keyword : {"", "SETUP"}) {
    // 4095 paragraphs of 16 bytes are 65520 bytes, 16 short of 64 KB, and too few for the buffer.
    // SETUP still gets as far as Configure, as the buffer is asked for after it.
    DriverRun run(std::string(keyword), 3, 4095);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.door.output, kNotice);  // nothing after the notice
    EXPECT_EQ(run.kit.Names().back(), std::string(keyword).empty() ? "SetDefaults" : "Configure");
    EXPECT_EQ(run.ticks, 0);
    EXPECT_EQ(run.pc->videoMode, VideoMode::Text);
    EXPECT_FALSE(run.pc->KeyboardIrqMasked());
    EXPECT_EQ(run.door.startUpPictures, 0);
    // Each cell is a character byte and then an attribute byte, so a step of two looks at the
    // characters only.
    for (std::size_t i = 0; i < run.pc->textScreen.bytes.size(); i += 2) {
      ASSERT_EQ(run.pc->textScreen.bytes[i], ' ');  // no exit art
    }
  }
}

TEST(Driver, AKitFailureEndsTheRunWhereItHappens) {
  struct Case {
    std::string failing;
    std::string lastCall;
    int ticks;
  };
  // Failures at the start leave no ticks and no later Stop, Free or Close. Close fails only after
  // the whole start-up, so all 914 ticks have passed, yet the exit art must still be left out.
  for (const Case& c : {Case{"Init", "Init", 0}, Case{"Load WUXINV.S3M", "Load WUXINV.S3M", 0},
                        Case{"Play 77 0", "Play 77 0", 0}, Case{"Close", "Close", 914}}) {
    DriverRun run(std::nullopt, 3, 0x8000, c.failing);
    EXPECT_EQ(run.exitCode, 0) << c.failing;
    EXPECT_EQ(run.kit.Names().back(), c.lastCall) << c.failing;
    EXPECT_EQ(run.ticks, c.ticks) << c.failing;
    EXPECT_EQ(run.pc->videoMode, VideoMode::Text) << c.failing;
    EXPECT_FALSE(run.pc->KeyboardIrqMasked()) << c.failing;
    // Byte 2 is column 1 of the top row, the first cell the art would fill.
    EXPECT_EQ(run.pc->textScreen.bytes[2], ' ') << c.failing << ": no exit art";
  }
}

TEST(ExitArt, CellsShiftedByOneAndControlBytesSkipped) {
  DriverRun run("OFF");
  const auto& text = run.pc->textScreen.bytes;
  const auto art = data::ExitArtBlock();
  const int rows = static_cast<int>(art.size() / 80);  // the content's, up to 25
  ASSERT_GT(rows, 0);
  for (int r = 0; r < rows; ++r) {
    EXPECT_EQ(text[static_cast<std::size_t>(r * 160)], ' ') << "column 0, row " << r;
    EXPECT_EQ(text[static_cast<std::size_t>(r * 160 + 79 * 2)], ' ') << "column 79, row " << r;
    for (int c = 1; c <= 78; ++c) {
      // A screen row is 160 bytes and an art row 80. Art column c - 1 goes to screen column c, so
      // column 78 gets art byte 77, the last before CR LF.
      ASSERT_EQ(text[static_cast<std::size_t>(r * 160 + 2 * c)],
                art[static_cast<std::size_t>(r * 80 + c - 1)]);
    }
  }
  for (std::size_t i = 1; i < text.size(); i += 2) ASSERT_EQ(text[i], 0x07);  // attributes kept

  // On any block: a control byte leaves its cell as it was and shifts nothing.
  TextScreen screen;
  screen.bytes.fill('.');
  // The byte at index i belongs to column i + 1: 'A' goes to screen byte 2, 'B' (index 2) to byte
  // 6 and 'C' (index 5) to byte 12. The cells for 9, 13 and 10 keep their dots.
  const std::uint8_t block[] = {'A', 9, 'B', 13, 10, 'C'};
  ShowExitArt(screen, block);
  EXPECT_EQ(std::string(screen.bytes.begin(), screen.bytes.begin() + 14), "..A...B.....C.");
  EXPECT_EQ(screen.bytes[12], 'C');
}

}  // namespace
}  // namespace invtro
