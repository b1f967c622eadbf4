// Screenshots: the 320x200 indexed picture on screen, numbered files in a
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

// Writes `picture` under the next free name, creating the folder when
// needed. Returns the file's path, or nothing with `error` saying why.
std::optional<std::filesystem::path> WriteScreenshot(const std::filesystem::path& directory,
                                                     const PictureSnapshot& picture,
                                                     std::string& error);

}  // namespace invtro
