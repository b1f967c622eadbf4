// How the window shows the 320x200 picture: its shape, its scaling, the
// window's size and mode, vsync, where screenshots go. None of this touches
// the show; it is all presentation.
#pragma once

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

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

struct WindowSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
inline constexpr int kMinWindowSide = 100;
inline constexpr int kMaxWindowSide = 16384;

// "WxH" (or "WXH"), each side from kMinWindowSide to kMaxWindowSide.
inline std::optional<WindowSize> ParseWindowSize(std::string_view text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto side = [](std::string_view digits) -> std::optional<int> {
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
        value < kMinWindowSide || value > kMaxWindowSide) {
      return std::nullopt;
    }
    return value;
  };
  const auto width = side(text.substr(0, x));
  const auto height = side(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return WindowSize{*width, *height};
}

struct WindowOptions {
  // The window's size when not fullscreen; none: the largest whole multiple
  // of the picture that fits the screen's usable area.
  std::optional<WindowSize> size;
  bool fullscreen = false;  // desktop fullscreen from the start
  AspectMode aspect = AspectMode::FourThree;
  ScalingMode scaling = ScalingMode::Sharp;
  bool vsync = true;                       // present in step with the monitor where the driver can
  std::filesystem::path captureDirectory;  // F12 screenshots; empty: the pictures folder
  ExitScreen exitScreen = ExitScreen::Window;
  // From the party's facts: "NAME YEAR invitation".
  std::string title = "invtro";
};

}  // namespace invtro
