// The program driver: start-up in its fixed order, the frame loop, the
// shutdown that undoes the start-up, and the exit screen.
//
// A Show holds everything one run owns, so that a test can build a fresh one.
// The machine, the host and the music kit are passed in: the program gives it
// the real ones, tests give it fakes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "flow/navigator.hpp"
#include "landscape/landscape.hpp"
#include "platform/music/music_kit.hpp"
#include "platform/virtual_pc.hpp"
#include "text/font.hpp"
#include "text/page_text.hpp"
#include "text/title_picture.hpp"

namespace invtro {

class Host;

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
  // The run was ended on the spot (a refused buffer, a music kit failure),
  // as the original program ended the process: whatever it wrote is void.
  bool endedOnTheSpot = false;
};

struct Show {
  Show(VirtualPc& machine, Host& display, MusicKit& music, std::ostream& output,
       std::optional<std::string> keyword, std::filesystem::path dataDirectory = ".")
      : pc(machine),
        host(display),
        kit(music),
        out(output),
        firstArgument(std::move(keyword)),
        directory(std::move(dataDirectory)) {}

  VirtualPc& pc;
  Host& host;
  MusicKit& kit;
  std::ostream& out;                         // standard output
  std::optional<std::string> firstArgument;  // the command line's keyword
  std::filesystem::path directory;           // where the title picture is read
  // Where notes and warnings about the input files go (standard error in
  // the program); none in tests that do not ask.
  std::ostream* warnings = nullptr;

  DriverState driver;
  ShowState navigator;
  LandscapeTables landscapeTables;
  LandscapeState landscape;
  TextRenderer text;
  PageGrid pageGrid;
  TitlePicture title;
};

void StartUp(Show& show);
void RunFrameLoop(Show& show);
void ShutDown(Show& show);
void ShowExitArt(Show& show);
// The exit screen's rule on any block: byte i goes to the character of text
// cell i + 1 when it is 32 or more; attributes are left alone.
void ShowExitArt(TextScreen& screen, std::span<const std::uint8_t> art);

// The whole run: start-up, frame loop, shutdown, exit screen, and the host
// showing the text screen at the end. Returns the exit code.
int RunShow(Show& show);

}  // namespace invtro
