// A line of text over the picture for a moment (a screenshot's path), in
// the text screen's face: what the window says about itself without
// touching the show's picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace invtro {

struct NoteLine {
  int width = 0;  // pixels: 8 a character and a margin of 4 around
  int height = 0;
  std::vector<std::uint8_t> ink;  // 1 where the letters are, 0 around them
};

// `utf8` in code page 437 ('?' for what it cannot show); a text longer than
// `maxCharacters` keeps its end, where a path's file name is, after "...".
NoteLine DrawNoteLine(std::string_view utf8, std::size_t maxCharacters);

}  // namespace invtro
