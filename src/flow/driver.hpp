// The program driver: start-up in its fixed order, the frame loop, the
// shutdown that undoes the start-up, and the exit screen.
//
// A Show holds everything one run owns, so that a test can build a fresh one.
// The machine, the door to the host and the music kit are passed in: the
// program gives it the real ones, tests give it fakes.
//
// The driver's waits for the display are co_awaits on the host's next tick
// (platform/door.hpp), so StartUp, RunFrameLoop and RunShow are coroutines;
// they still read top to bottom as the run goes. A run that the program or
// the kit ends early (no memory for the buffer, a kit failure) returns from
// where it ended, with the screen in text mode, as the original left the
// process.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "flow/navigator.hpp"
#include "landscape/landscape.hpp"
#include "platform/door.hpp"
#include "platform/drawn_extents.hpp"
#include "platform/music_kit.hpp"
#include "platform/pc.hpp"
#include "platform/task.hpp"
#include "text/font.hpp"
#include "text/page_text.hpp"
#include "text/title_picture.hpp"

namespace invtro {

inline constexpr std::string_view kNoticeLine =
    "Attention! This InvTro will not work properly under MS-Windows";
inline constexpr std::string_view kModuleFileName = "WUXINV.S3M";
inline constexpr std::string_view kTitlePictureFileName = "vesk!low.pcx";
inline constexpr std::uint32_t kBufferParagraphs = 4096;
inline constexpr int kFlashSteps = 64;
inline constexpr int kPauseTicks = 40;
// Display ticks before the first show frame: title 810, flash 64, pause 40.
inline constexpr std::uint64_t kStartUpTicks = 255 + 300 + 255 + kFlashSteps + kPauseTicks;

struct DriverState {
  bool musicOff = false;
  bool exitRequested = false;
  ModuleHandle moduleHandle = 0;
  SegmentHandle OffscreenBuffer = 0;
  std::uint32_t frame = 0;  // show frames run so far
  // Where this frame drew into the OffscreenBuffer, and where the last one
  // did, which the screen shows now: the frame's present and clear need
  // only these. Both start knowing nothing, so the first frames' are whole.
  DrawnExtents drawn;
  DrawnExtents shown;
  // The program or the kit ended the run early, as the original ended the
  // process on the spot: whatever the run was writing for the user is void.
  bool endedEarly = false;
};

// The show's texts: the pages (CR LF ended lines), the menu's titles and the
// exit screen. The program's own unless a run is given others (`invtro
// --content DIR`); they must outlive the run.
struct ShowTexts {
  std::span<const std::uint8_t> pageText;
  MenuTitleList menuTitles;
  std::span<const std::uint8_t> exitArt;
};
ShowTexts BuiltInTexts();

struct Show {
  Show(VirtualPc& machine, Door& host, MusicKit& music, std::optional<std::string_view> keyword)
      : pc(machine), door(host), kit(music), firstArgument(keyword) {}

  VirtualPc& pc;
  Door& door;
  MusicKit& kit;
  std::optional<std::string_view> firstArgument;  // the command line's keyword
  ShowTexts texts = BuiltInTexts();

  DriverState driver;
  NavigatorState navigator;
  LandscapeTables landscapeTables;
  LandscapeState landscape;
  TextRenderer text;
  PageGrid pageGrid;
  TitlePicture title;
};

// False when the run ended during start-up.
Task<bool> StartUp(Show& show);
Task<> RunFrameLoop(Show& show);
// False when the kit ended the run while closing.
bool ShutDown(Show& show);
void ShowExitArt(Show& show);
// The exit screen's rule on any block: byte i goes to the character of text
// cell i + 1 when it is 32 or more; attributes are left alone.
void ShowExitArt(TextScreen& screen, std::span<const std::uint8_t> art);

// The whole run: start-up, frame loop, shutdown, exit screen. The result is
// the exit code, 0 on every end the program or the kit decides.
Task<int> RunShow(Show& show);

}  // namespace invtro
