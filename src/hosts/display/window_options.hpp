// How the window shows the 320x200 picture: its shape, its scaling, the
// window's size and mode, vsync, where screenshots go. None of this touches
// the show; it is all presentation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace invtro {

// The shape of the picture on screen.
enum class AspectMode : std::uint8_t {
  FourThree,  // 4:3, each pixel 5:6 as on a VGA monitor
  Square,     // 8:5, square pixels
  Stretch,    // the whole output, whatever its shape
};

// How the 320x200 pixels reach the output's pixels.
enum class ScalingMode : std::uint8_t {
  Sharp,    // nearest-neighbour integer pre-scale, then linear to the exact size
  Integer,  // whole multiples only, centred, black bars around
  Nearest,  // nearest neighbour to the exact size (rows may come out uneven)
  Linear,   // linear to the exact size (soft)
};

// Where the exit screen goes once the show is over: shown as a monitor shows
// it (the window, the page), only as text, or nowhere but a terminal.
enum class ExitScreen : std::uint8_t { Window, Terminal, None };

struct WindowOptions {
  int width = 960;  // the window's size when not fullscreen
  int height = 720;
  bool fullscreen = false;  // desktop fullscreen from the start
  AspectMode aspect = AspectMode::FourThree;
  ScalingMode scaling = ScalingMode::Sharp;
  bool vsync = true;  // present in step with the monitor where the driver can
  std::filesystem::path captureDirectory = "capture";  // F12 screenshots
  ExitScreen exitScreen = ExitScreen::Window;
  // From the party's facts: "NAME YEAR invitation".
  std::string title = "invtro";
};

}  // namespace invtro
