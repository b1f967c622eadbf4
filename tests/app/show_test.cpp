// Golden headless runs of the whole show: the keys a visitor would press,
// pictures of chosen frames, the exit screen and the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "goldens.hpp"
#include "run_program.hpp"

namespace invtro::e2e {
namespace {

// The row of the selection bar's top in a menu frame, found by its colours
// (the bar ramp, 35..128) at column 200; -1 when no bar is drawn.
int BarTop(const Picture& picture) {
  for (int y = 0; y < 200; ++y) {
    const std::uint8_t v = picture.indices[static_cast<std::size_t>(y * 320 + 200)];
    if (v >= 35 && v <= 128) return y;
  }
  return -1;
}

std::string Tap(std::uint32_t frame, const char* key) {
  return std::to_string(frame) + ":" + key + ",";
}

// The exit screen reached: a line of it on standard output.
const std::string kArtLine = ExitArtLine(BuiltContent());

// Every page in turn, then EXIT: Enter opens, Esc goes back, Down moves on.
TEST(Show, VisitsEveryPageAndEndsThroughExit) {
  TempFolder dir("tour");
  AddAssets(dir.path());
  std::string keys;
  std::vector<std::string> args = {"--headless", "--frames", "6000"};
  for (std::uint32_t p = 1; p <= 9; ++p) {
    const std::uint32_t f = 70 + 300 * (p - 1);
    keys += Tap(f, "Enter") + Tap(f + 170, "Esc") + Tap(f + 280, "Down");
    args.push_back("--shot");
    args.push_back(std::to_string(f + 160) + ":page" + std::to_string(p) + ".png");
  }
  keys += Tap(70 + 300 * 9, "Enter");
  args.insert(args.end(), {"--keys", keys, "--shot", "65:menu.png"});

  const ProgramResult run = RunInvtro(dir.path(), args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("Attention! This InvTro will not work properly under MS-Windows\n", 0),
            0u);
  EXPECT_NE(run.out.find(kArtLine), std::string::npos) << run.out;

  const Picture menu = ReadPng(dir.path() / "menu.png");
  EXPECT_EQ(BarTop(menu), 37);  // entry 1 at row 39, full height from -2
  std::vector<std::uint64_t> pages;
  for (int p = 1; p <= 9; ++p) {
    const Picture page = ReadPng(dir.path() / ("page" + std::to_string(p) + ".png"));
    EXPECT_EQ(BarTop(page), -1) << "no bar on page " << p;
    // Headings and the status line are white, the body the full fade grey.
    EXPECT_EQ(page.palette[1], (DacColour{63, 63, 63}));
    EXPECT_EQ(page.palette[3], (DacColour{60, 60, 60}));
    pages.push_back(PictureHash(page));
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    for (std::size_t j = i + 1; j < pages.size(); ++j) EXPECT_NE(pages[i], pages[j]);
  }
  // Golden pictures (hashes of indices and palette) of the build's
  // content; a change here is a change to what the show draws.
  ExpectGolden(BuiltContent(), "menu-frame-65", PictureHash(menu));
  for (std::size_t p = 0; p < pages.size(); ++p) {
    ExpectGolden(BuiltContent(),
                 "page" + std::to_string(p + 1) + "-frame-" + std::to_string(70 + 300 * p + 160),
                 pages[p]);
  }
}

// Esc while sliding to a page, Backspace while sliding to the next, then
// EXIT through Esc and Enter.
TEST(Show, EscAndBackspaceMidSlide) {
  TempFolder dir("midslide");
  const std::string keys = Tap(70, "Enter") + Tap(150, "Esc") + Tap(400, "Down") +
                           Tap(420, "Enter") + Tap(500, "Backspace") + Tap(800, "Esc") +
                           Tap(900, "Enter");
  const ProgramResult run =
      RunInvtro(dir.path(), {"OFF", "--headless", "--frames", "3000", "--keys", keys, "--shot",
                             "160:reversing.png", "--shot", "700:menu.png"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(kArtLine), std::string::npos);
  const Picture menu = ReadPng(dir.path() / "menu.png");
  EXPECT_EQ(BarTop(menu), 51);  // entry 2: the page never opened
  ExpectGolden(BuiltContent(), "reversing-frame-160",
               PictureHash(ReadPng(dir.path() / "reversing.png")));
}

// Held keys: the keypad's Down moves once however long it is held; the
// cursor block's Down moves again with every repeat that finds the bar at rest.
TEST(Show, HeldKeys) {
  TempFolder dir("held");
  const ProgramResult run = RunInvtro(
      dir.path(), {"OFF", "--headless", "--frames", "700", "--keys", "100-300:KP_Down,400-450:Down",
                   "--shot", "350:keypad.png", "--shot", "699:cursor.png"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(BarTop(ReadPng(dir.path() / "keypad.png")), 51);  // entry 2
  const int cursorTop = BarTop(ReadPng(dir.path() / "cursor.png"));
  EXPECT_GT(cursorTop, 51 + 14) << "several entries further";
}

// --shot-tick counts every display tick of the run: the start-up's 914 as
// they always were, then one a show frame, then the exit screen at every
// tick after the show ended, as the text screen's 720x400 picture.
TEST(Show, ShotTicksCountEveryDisplayTickOfTheRun) {
  TempFolder dir("ticks");
  AddAssets(dir.path());
  const ProgramResult run = RunInvtro(
      dir.path(), {"OFF", "--headless", "--frames", "20", "--shot", "5:frame5.png", "--shot-tick",
                   "400:t400.png", "--shot-tick", "914:t914.png", "--shot-tick", "920:t920.png",
                   "--shot-tick", "935:t935.png", "--shot-tick", "5000:t5000.png"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The title's hold and the pause's last tick, golden from before ticks
  // went past the start-up.
  ExpectGolden(BuiltContent(), "title-tick-400", PictureHash(ReadPng(dir.path() / "t400.png")));
  ExpectGolden(BuiltContent(), "pause-tick-914", PictureHash(ReadPng(dir.path() / "t914.png")));
  EXPECT_EQ(PictureHash(ReadPng(dir.path() / "t920.png")),
            PictureHash(ReadPng(dir.path() / "frame5.png")));
  // Frame 19 is tick 934, the last; 935 and any later one are the exit screen.
  const Picture exitScreen = ReadPng(dir.path() / "t935.png");
  ASSERT_EQ(exitScreen.indices.size(), std::size_t{720 * 400});
  EXPECT_EQ(PictureHash(exitScreen), PictureHash(ReadPng(dir.path() / "t5000.png")));
  EXPECT_EQ(exitScreen.palette[7], (DacColour{42, 42, 42}));  // the text screen's light grey
  // The art sits one column right of its own layout: cell 0 stays blank, the
  // box's corner is in cell 3 of row 0.
  const auto inkIn = [&](int column, int row) {
    int ink = 0;
    for (int y = 16 * row; y < 16 * row + 16; ++y) {
      for (int x = 9 * column; x < 9 * column + 9; ++x) {
        ink += exitScreen.indices[static_cast<std::size_t>(y * 720 + x)] != 0;
      }
    }
    return ink;
  };
  EXPECT_EQ(inkIn(0, 0), 0);
  EXPECT_GT(inkIn(3, 0), 0);  // the box's corner
  int inked = 0;
  for (int column = 1; column < 80; ++column) inked += inkIn(column, 0) > 0;
  EXPECT_GT(inked, 10);
}

// SETUP on the text screen, headless: the setup's own key script picks the
// settings, Enter saves them, Esc or a script that runs out saves nothing,
// and the show that follows is the same show, tick for tick.
TEST(Show, SetupOnTheTextScreenDrivenByKeys) {
  struct Case {
    std::string keys;
    bool saved;
  };
  const Case cases[] = {
      // Device: No sound; rate: 32000; mode: mono; then Enter.
      {"5:Right,10:Down,15:Right,20:Down,25:Right,30:Enter", true},
      {"5:Right,10:Esc", false},
      {"5:Right", false},  // left as with Esc a second later
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TempFolder dir("textsetup");
    AddAssets(dir.path());
    const ProgramResult run = RunInvtro(dir.path(), {"SETUP", "--setup-keys", c.keys, "--frames",
                                                     "5", "--shot-tick", "400:t400.png"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectGolden(BuiltContent(), "title-tick-400", PictureHash(ReadPng(dir.path() / "t400.png")));
    EXPECT_NE(run.out.find(kArtLine), std::string::npos);
    const std::filesystem::path file = dir.path() / ".config" / "invtro" / "sound.conf";
    ASSERT_EQ(std::filesystem::exists(file), c.saved);
    if (!c.saved) continue;
    std::FILE* in = std::fopen(file.c_str(), "r");
    ASSERT_NE(in, nullptr);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in));
    std::fclose(in);
    for (const char* line : {"device = \"No sound\"\n", "mixing_rate = 32000\n", "mode = mono\n",
                             "interpolation = sinc\n"}) {
      EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }
  }
}

// Where the exit screen's text goes when standard output is no terminal: as
// it always has, unless none is asked for.
TEST(Show, ExitScreenChoiceDecidesTheTextOnAPipe) {
  struct Case {
    std::vector<std::string> choice;
    bool text;
  };
  const Case cases[] = {{{}, true},
                        {{"--exit-screen", "terminal"}, true},
                        {{"--exit-screen", "window"}, true},
                        {{"--exit-screen", "none"}, false}};
  for (const Case& c : cases) {
    TempFolder dir("exitchoice");
    std::vector<std::string> args = {"OFF", "--headless", "--frames", "2"};
    args.insert(args.end(), c.choice.begin(), c.choice.end());
    const ProgramResult run = RunInvtro(dir.path(), args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find(kArtLine) != std::string::npos, c.text)
        << (c.choice.empty() ? "default" : c.choice.back());
  }
}

// SETUP without a terminal says so in one line and the show runs as usual.
TEST(Show, SetupWithoutATerminal) {
  TempFolder dir("setup");
  AddAssets(dir.path());
  const ProgramResult run = RunInvtro(dir.path(), {"SETUP", "--headless", "--frames", "5"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.out.find(kArtLine), std::string::npos);
}

// The music on the virtual clock is the same bytes on every run, so a
// recording can be checked against another build's (no random dither).
TEST(Show, TheMusicIsTheSameOnEveryRun) {
  std::vector<std::string> wavs;
  for (const char* name : {"music1", "music2"}) {
    TempFolder dir(name);
    AddAssets(dir.path());
    const ProgramResult run =
        RunInvtro(dir.path(), {"--headless", "--frames", "200", "--wav", "music.wav"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::FILE* file = std::fopen((dir.path() / "music.wav").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string bytes;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      bytes.append(buffer, got);
    }
    std::fclose(file);
    ASSERT_GT(bytes.size(), 44u + 44100u) << "more than the header";
    wavs.push_back(std::move(bytes));
  }
  EXPECT_TRUE(wavs[0] == wavs[1]) << "the two runs' music differs";
}

}  // namespace
}  // namespace invtro::e2e
