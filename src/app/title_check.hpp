// A look at the title picture as the show opens it, for one warning line
// when it will not look as meant: the show itself reads any file, or none,
// without complaint (text/title_picture.hpp), and the user would see only
// black or noise and not know why. The program looks as the show opens the
// file (WatchInputFiles); nothing here changes what the show reads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "content/content.hpp"

namespace invtro {

using content::kPcxHeaderBytes;
using content::kPcxPaletteBytes;

// The warning for a file of `size` bytes that starts with `header` (up to
// its first 128 bytes), or nothing for a 320x200 picture of 8 bits in one
// plane. `name` starts the line.
std::optional<std::string> TitlePictureWarning(std::string_view name,
                                               std::span<const std::uint8_t> header,
                                               std::uint64_t size);

}  // namespace invtro
