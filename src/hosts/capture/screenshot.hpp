// Screenshots: the indexed picture on screen (320x200, or 720x400 of the
// text screen), numbered files in a
// folder (invtro_0001.png, invtro_0002.png, ...).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "hosts/display/picture.hpp"

namespace invtro {

// One past the highest invtro_NNNN.png number in `directory` (from 1), so
// that the names keep the order the pictures were taken in even after some
// were deleted. Four digits at least; a missing folder gives number 1.
std::filesystem::path NextCapturePath(const std::filesystem::path& directory);

// Where F12 puts its pictures: invtro/ in the user's pictures folder
// ($XDG_PICTURES_DIR, or the one user-dirs.dirs names, else ~/Pictures; on
// Windows %USERPROFILE%\Pictures), never the current folder, which a
// launcher may have made one the user cannot write to. Nothing, with
// `error`, when no home folder is known.
std::optional<std::filesystem::path> ScreenshotFolder(std::string& error);

// Writes `picture` under the next free name, creating the folder when
// needed, tagged to show at 4:3. Returns the file's path, or nothing with
// `error` saying why.
std::optional<std::filesystem::path> WriteScreenshot(const std::filesystem::path& directory,
                                                     const PictureSnapshot& picture,
                                                     std::string& error);

}  // namespace invtro
