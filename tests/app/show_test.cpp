// Golden headless runs of the whole show: the keys a visitor would press,
// pictures of chosen frames, the exit screen and the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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

constexpr char kArtLine[] = "20 to 22 August 2027";

// Every page in turn, then EXIT: Enter opens, Esc goes back, Down moves on.
TEST(Show, VisitsEveryPageAndEndsThroughExit) {
  TempDir dir("tour");
  dir.AddAssets();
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
  // Golden pictures (hashes of indices and palette); a change here is a
  // change to what the show draws.
  EXPECT_EQ(PictureHash(menu), 4615103050224533676u) << "menu";
  EXPECT_EQ(pages[0], 1857165863189975632u) << "page 1";
  EXPECT_EQ(pages[8], 4732381053261909400u) << "page 9";
}

// Esc while sliding to a page, Backspace while sliding to the next, then
// EXIT through Esc and Enter.
TEST(Show, EscAndBackspaceMidSlide) {
  TempDir dir("midslide");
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
  EXPECT_EQ(PictureHash(ReadPng(dir.path() / "reversing.png")), 9895242263685934528u)
      << "reversing";
}

// Held keys: the keypad's Down moves once however long it is held; the
// cursor block's Down moves again with every repeat that finds the bar at rest.
TEST(Show, HeldKeys) {
  TempDir dir("held");
  const ProgramResult run = RunInvtro(
      dir.path(), {"OFF", "--headless", "--frames", "700", "--keys", "100-300:KP_Down,400-450:Down",
                   "--shot", "350:keypad.png", "--shot", "699:cursor.png"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(BarTop(ReadPng(dir.path() / "keypad.png")), 51);  // entry 2
  const int cursorTop = BarTop(ReadPng(dir.path() / "cursor.png"));
  EXPECT_GT(cursorTop, 51 + 14) << "several entries further";
}

// SETUP without a terminal says so in one line and the show runs as usual.
TEST(Show, SetupWithoutATerminal) {
  TempDir dir("setup");
  dir.AddAssets();
  const ProgramResult run = RunInvtro(dir.path(), {"SETUP", "--headless", "--frames", "5"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.out.find(kArtLine), std::string::npos);
}

}  // namespace
}  // namespace invtro::e2e
