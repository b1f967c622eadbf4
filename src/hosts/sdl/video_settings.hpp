// The window's video settings, kept from one run to the next in a small
// text file beside the sound settings (video.conf next to sound.conf):
//
//   # comment lines start with '#'; blank lines are skipped
//   fullscreen = no          (yes or no)
//   scaling = sharp          (sharp, integer, nearest or linear)
//   aspect = 4:3             (4:3, square or stretch)
//   window = 1280x960        (the window's size when not fullscreen)
//
// A key left out keeps its value; the window's size is left to the screen
// when there is none. The window program writes the file as a run ends, with
// what the run ended with: the fullscreen switch as last toggled, the size
// the window was last given, and the command line's choices.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "hosts/display/window_options.hpp"

namespace invtro {

// video.conf in the sound settings' folder; empty when there is none.
std::filesystem::path VideoSettingsPath();

// Reads the file over `options` (fullscreen, scaling, aspect, size). A
// missing file changes nothing; a damaged one changes nothing and returns a
// one-line warning naming it.
std::optional<std::string> LoadVideoSettings(const std::filesystem::path& path,
                                             WindowOptions& options);
// The same from text (for tests); the warning without the file's name.
std::optional<std::string> ParseVideoSettings(std::string_view text, WindowOptions& options);

std::string FormatVideoSettings(const WindowOptions& options);
// Written whole or not at all; false with `error` on failure.
bool SaveVideoSettings(const std::filesystem::path& path, const WindowOptions& options,
                       std::string& error);

}  // namespace invtro
