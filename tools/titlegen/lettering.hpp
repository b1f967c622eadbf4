// The picture's own lettering: a stroke font of straight segments on a grid
// four units wide (five for M) and six high, with chamfered corners. Text is
// laid out into segments in pixel space; a letter is every point within the
// stroke radius of its segments, which gives a distance field for
// antialiasing, bevels, outlines and glows alike.
#pragma once

#include <string>
#include <vector>

namespace invtro::titlegen {

struct Vec2 {
  double x = 0.0;
  double y = 0.0;
};

struct Segment {
  Vec2 a;
  Vec2 b;
};

struct TextLayout {
  std::vector<Segment> segments;
  double left = 0.0;  // bounds of the centre lines, in pixels
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};

struct TextStyle {
  double unit = 1.0;      // pixels per grid unit
  double tracking = 1.8;  // grid units between letters
  double slant = 0.0;     // horizontal shift per unit of height, for italics
};

// Lays out `text` centred on `centreX` with its cap line at `top`.
TextLayout LayOutText(const std::string& text, double centreX, double top, const TextStyle& style);

// Distance from `p` to the nearest centre line.
double DistanceToStrokes(const TextLayout& layout, Vec2 p);

}  // namespace invtro::titlegen
